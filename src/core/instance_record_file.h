// The text of an instance record, instances/<id>/instance.json, which version listing, launch,
// content and the record's own reader all read. A real record is well under 1 KiB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::core {

inline constexpr std::uint64_t kInstanceRecordLimit = std::uint64_t{1} << 20;

// A record that the reader would refuse is never written: its writers fail with this first.
inline constexpr std::string_view kInstanceRecordTooLarge = "instance.json ocuparía más de 1 MiB";

// Fails as read_whole_file does, and with file_too_large_text past kInstanceRecordLimit.
Result<std::string> read_instance_record_file(const std::filesystem::path& instance_json);

}  // namespace kelo::core
