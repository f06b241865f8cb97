// The whole text of one of this folder's small files (token, cached user, pending sign-in):
// a regular file reached without following a link (base/whole_file.h), or none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelo::accounts::kelo {

// Each of them is under a KiB or two; a larger one is none, as an unreadable one is.
inline constexpr std::uint64_t kSmallFileLimit = std::uint64_t{1} << 20;

std::optional<std::string> read_file_text(const std::filesystem::path& path);

}  // namespace kelo::accounts::kelo
