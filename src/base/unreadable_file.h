// Keeps a store file that no longer reads: it is renamed to `<name>.unreadable-<seconds>`
// (with "-2", "-3", ... when that name is taken, so two in one second both stay), so that
// nothing written later replaces it. One line on standard error names the kept copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace kelo {

Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::int64_t unix_seconds);

// The copies of `path` kept by move_aside that are regular files (not links), oldest first.
std::vector<std::filesystem::path> kept_aside(const std::filesystem::path& path);

}  // namespace kelo
