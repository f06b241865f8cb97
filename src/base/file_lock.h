// A lock that other processes respect: an exclusive flock on a lock file of its own, held
// until its owner goes (the kernel drops it when the holder ends or is killed). It is waited
// for a bounded time only: a holder that is stopped, or waits on something of its own, never
// holds up another process for longer than that. Where there is no lock to be had (a file
// system that refuses locks, as NFS without its lock daemon does; a lock file that cannot be
// made or is no regular file), the holder goes on without one, as every writer did before
// there was a lock.
#pragma once

#include <chrono>
#include <filesystem>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo {

// Long enough for any other holder's read or save of a store; short enough for a window
// that waits on it.
inline constexpr std::chrono::milliseconds kFileLockWait{5000};

class FileLock {
public:
    FileLock() = default;

    // The lock on the file at `path`, made (mode 0644, empty) when missing; a link there is
    // never followed. A lock file removed or replaced while it was waited for is taken again
    // under its new name. Fails when another holder keeps it for longer than `wait`; a lock
    // that cannot be had at all is no failure (held() is then false).
    static Result<FileLock> hold(const std::filesystem::path& path, std::chrono::milliseconds wait = kFileLockWait);
    // The same, waited for until `deadline` (one shared with other locks had alongside).
    static Result<FileLock> hold_until(const std::filesystem::path& path,
                                       std::chrono::steady_clock::time_point deadline);

    bool held() const { return fd_.valid(); }

private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

}  // namespace kelo
