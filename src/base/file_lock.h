// A lock that other processes respect: an exclusive flock on a lock file of its own, taken
// and waited for, held until its owner goes (the kernel drops it when the holder ends or is
// killed). Where there is no lock to be had (a file system that refuses locks, as NFS
// without its lock daemon does; a lock file that cannot be made or is no regular file), the
// holder goes on without one, as every writer did before there was a lock.
#pragma once

#include <filesystem>

#include "base/unique_fd.h"

namespace kelo {

class FileLock {
public:
    FileLock() = default;

    // Waits for the lock on the file at `path`, made (mode 0644, empty) when missing; a link
    // there is never followed. A lock file removed or replaced while it was waited for is taken again
    // under its new name.
    static FileLock hold(const std::filesystem::path& path);

    bool held() const { return fd_.valid(); }

private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

}  // namespace kelo
