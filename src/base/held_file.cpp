#include "base/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/os_error.h"

namespace kelo {
namespace {

// Holders share; a prober that gets the exclusive lock knows there is none.
bool lock_exclusive_now(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

UniqueFd open_for_probe(const std::filesystem::path& path) {
    return UniqueFd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
}

}  // namespace

Result<void> hold_shared(int fd) {
    while (::flock(fd, LOCK_SH) != 0)
        if (errno != EINTR) return fail(os_error_text(errno));
    return success();
}

bool still_named(int fd, const std::filesystem::path& path) {
    struct stat open_file {};
    struct stat named {};
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

bool is_held(const std::filesystem::path& path) {
    const UniqueFd fd = open_for_probe(path);
    return fd && !lock_exclusive_now(fd.get());
}

void remove_if_unheld(const std::filesystem::path& path) {
    const UniqueFd fd = open_for_probe(path);
    if (!fd || !lock_exclusive_now(fd.get()) || !still_named(fd.get(), path)) return;
    struct stat status {};
    std::error_code ignored;
    if (::fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) std::filesystem::remove_all(path, ignored);
    else ::unlink(path.c_str());
}

Result<UniqueFd> create_held_file(const std::filesystem::path& path, mode_t mode) {
    UniqueFd fd{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode)};
    if (!fd) return fail(os_error_text(errno));
    if (auto held = hold_shared(fd.get()); !held) {
        ::unlink(path.c_str());
        return fail(held.error());
    }
    // Taken for a leftover between its making and the lock.
    if (!still_named(fd.get(), path)) return fail(os_error_text(ENOENT));
    return fd;
}

}  // namespace kelo
