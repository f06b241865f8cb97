// Keeps a store file that no longer reads: it is renamed to `<name>.unreadable-<seconds>`
// (with "-2", "-3", ... when that name is taken), so that nothing written later replaces it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace kelo::accounts {

Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::int64_t unix_seconds);

}  // namespace kelo::accounts
