// Files that say "in use" while their holder lives: the holder keeps a shared lock on an open
// descriptor of the file, which the kernel drops when the holder ends or is killed. A file
// that no one holds is a leftover of a run that ended before it could clean up.
// NFS emulates these locks with byte-range locks, so there a shared lock needs a descriptor
// open for reading and an exclusive one a descriptor open for writing: holders lock
// descriptors open for reading, and probes open a file for reading and writing. Where the file
// system refuses a lock anyway (no lock daemon, or a file the prober may not write), holders go
// on without one and probes learn that the lock was refused: such a file counts as held unless
// the caller knows its writer from elsewhere.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo {

// Makes one entry to hold at the path it is given, exclusively (a link there is never
// followed), and opens it for reading (a folder) or for reading and writing; answers 0,
// `kNameTaken` when the name is taken or the entry went before it was opened, or the system's
// error number, having removed what it made.
using MakeEntry = std::function<int(const std::filesystem::path& path, UniqueFd& fd)>;
inline constexpr int kNameTaken = -1;

struct HeldEntry {
    std::filesystem::path path;
    UniqueFd fd;
    int error = 0;  // the system's error number when there is no descriptor
};

// Makes and holds an entry at the first of `attempts` names from `next_name` that stays its
// own: a name taken, or taken for a leftover before the hold, is given up for the next. Never
// blocks: a prober holding the new entry is waited for a bounded time only.
HeldEntry make_held_entry(const std::function<std::filesystem::path()>& next_name, const MakeEntry& make,
                          int attempts);

// A new file at `path` (made exclusively, never through a link), open for reading and
// writing, held until the owner goes.
Result<UniqueFd> create_held_file(const std::filesystem::path& path, mode_t mode = 0644);

// False when `path` no longer names the open file (it was removed or replaced).
bool still_named(int fd, const std::filesystem::path& path);

// `path` open to be read and probed: a regular file for reading and writing (for reading only
// when it may not be written), a folder for reading. Never through a link, and nothing else
// (a FIFO, a socket or a device) is opened at all.
UniqueFd open_to_probe(const std::filesystem::path& path);

enum class Probe {
    taken,    // no live holder: the file is the caller's to remove while it holds it
    held,     // a live holder, or `path` no longer names the file
    refused,  // the file system took no lock on it: no one can tell
};

// Tries to take the exclusive hold of a probed file.
Probe hold_if_unheld(int fd, const std::filesystem::path& path);

// Removes the file (or the folder, with its contents) at `path` unless someone holds it.
// Links are not followed.
void remove_if_unheld(const std::filesystem::path& path);

}  // namespace kelo
