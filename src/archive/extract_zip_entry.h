// Takes one named entry out of a zip archive.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kelo::archive {

// Succeeds at once when `target` exists (the archive is not opened). Otherwise the first file
// entry named exactly `name` is copied to `target` (through a temporary sibling); a folder
// entry of that name creates `target` as a folder. No such entry: nothing is written.
Result<void> extract_zip_entry(const std::filesystem::path& archive, std::string_view name,
                               const std::filesystem::path& target);

}  // namespace kelo::archive
