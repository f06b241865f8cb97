#include "base/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "base/os_error.h"

namespace kelo {
namespace {

// A prober holds a file only while it checks and removes it.
constexpr int kLockTries = 50;
constexpr auto kLockPause = std::chrono::milliseconds(2);

// The file system's own refusals of a lock, not another holder's.
bool locks_refused(int error) {
    return error == EBADF || error == ENOLCK || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

int lock(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// 0 when held, or when the file system takes no locks; EWOULDBLOCK while a prober holds it.
int hold_shared(int fd) {
    int error = 0;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        error = lock(fd, LOCK_SH);
        if (error == 0 || locks_refused(error)) return 0;
        if (error != EWOULDBLOCK) return error;
        std::this_thread::sleep_for(kLockPause);
    }
    return error;
}

}  // namespace

HeldEntry make_held_entry(const std::function<std::filesystem::path()>& next_name, const MakeEntry& make,
                          int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::filesystem::path path = next_name();
        UniqueFd fd;
        if (const int made = make(path, fd); made == kNameTaken) continue;
        else if (made != 0) return HeldEntry{{}, {}, made};
        if (const int held = hold_shared(fd.get()); held == EWOULDBLOCK) {
            continue;  // a prober kept it: it is being removed
        } else if (held != 0) {
            ::remove(path.c_str());
            return HeldEntry{{}, {}, held};
        }
        if (!still_named(fd.get(), path)) continue;  // taken for a leftover before the hold
        return HeldEntry{std::move(path), std::move(fd)};
    }
    return HeldEntry{{}, {}, EEXIST};
}

Result<UniqueFd> create_held_file(const std::filesystem::path& path, mode_t mode) {
    auto created = make_held_entry(
        [&] { return path; },
        [mode](const std::filesystem::path& at, UniqueFd& fd) {
            fd = UniqueFd{::open(at.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode)};
            return fd ? 0 : errno;
        },
        1);
    if (!created.fd) return fail(os_error_text(created.error));
    return std::move(created.fd);
}

bool still_named(int fd, const std::filesystem::path& path) {
    struct stat open_file {};
    struct stat named {};
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

// Looked at through a descriptor that opens nothing, then opened again through it, so the
// file opened is the one looked at.
UniqueFd open_to_probe(const std::filesystem::path& path) {
    const UniqueFd at{::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    struct stat status {};
    if (!at || ::fstat(at.get(), &status) != 0) return {};
    const std::string self = "/proc/self/fd/" + std::to_string(at.get());
    if (S_ISDIR(status.st_mode)) return UniqueFd{::open(self.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!S_ISREG(status.st_mode)) return {};
    UniqueFd fd{::open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (!fd) fd = UniqueFd{::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    return fd;
}

// Holders share; a prober that gets the exclusive lock knows there is none.
Probe hold_if_unheld(int fd, const std::filesystem::path& path) {
    const int error = lock(fd, LOCK_EX);
    if (error == 0) return still_named(fd, path) ? Probe::taken : Probe::held;
    return locks_refused(error) ? Probe::refused : Probe::held;
}

void remove_if_unheld(const std::filesystem::path& path) {
    const UniqueFd fd = open_to_probe(path);
    if (!fd || hold_if_unheld(fd.get(), path) != Probe::taken) return;
    struct stat status {};
    std::error_code ignored;
    if (::fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) std::filesystem::remove_all(path, ignored);
    else ::unlink(path.c_str());
}

}  // namespace kelo
