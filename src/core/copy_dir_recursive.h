// Places a folder tree into another folder: hard links where the file system allows them,
// copies where it does not; links are placed as links, never followed, and files already
// present in the target are never overwritten.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace kelo::core {

struct TreeCopy {
    std::uint64_t placed = 0;  // files linked or copied
    std::uint64_t failed = 0;  // files that could be neither (each written to standard error)
};

// Stops at the first folder that cannot be made or listed, or entry that cannot be read.
Result<TreeCopy> copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kelo::core
