// Replaces a file through a sibling temporary file and a rename, so that a reader sees the
// old bytes or the new ones, never a part. After a failed rename the temporary file stays.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kelo::instances {

// Errors are the system's own texts.
Result<void> write_via_tmp(const std::filesystem::path& target, const std::filesystem::path& tmp,
                           std::string_view bytes);

}  // namespace kelo::instances
