// Files that say "in use" while their holder lives: the holder keeps a shared lock on an open
// descriptor of the file, which the kernel drops when the holder ends or is killed. A file
// that no one holds is a leftover of a run that ended before it could clean up.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo {

// Takes a shared hold of an open file; the system's text on failure.
Result<void> hold_shared(int fd);

// False when `path` no longer names the open file (it was removed or replaced).
bool still_named(int fd, const std::filesystem::path& path);

// True when a live holder holds the file at `path`. Links are not followed.
bool is_held(const std::filesystem::path& path);

// Removes the file (or the folder, with its contents) at `path` unless someone holds it.
// Links are not followed.
void remove_if_unheld(const std::filesystem::path& path);

// A new file at `path` (made exclusively, never through a link), held until the owner goes.
Result<UniqueFd> create_held_file(const std::filesystem::path& path, mode_t mode = 0644);

}  // namespace kelo
