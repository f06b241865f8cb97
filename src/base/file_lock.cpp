#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/held_file.h"

namespace kelo {
namespace {

// A lock file that goes again and again while it is waited for is someone's game; then
// there is no lock.
constexpr int kRenamedTries = 8;

// The pause between two tries grows to this: a lock let go is seen within it.
constexpr std::chrono::milliseconds kLongestPause{50};

}  // namespace

Result<FileLock> FileLock::hold(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    return hold_until(path, std::chrono::steady_clock::now() + wait);
}

Result<FileLock> FileLock::hold_until(const std::filesystem::path& path,
                                      std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    for (int attempt = 0; attempt < kRenamedTries; ++attempt) {
        // Read and write: NFS backs an exclusive lock only on a descriptor open for writing. A
        // lock file another user made (a start as root) is locked through reading, as a local
        // disk allows; it holds nothing, so anyone may read it.
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        UniqueFd fd{::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644)};
        if (!fd && errno == EACCES) fd = UniqueFd{::open(path.c_str(), O_RDONLY | kFlags)};
        if (!fd) return FileLock{};
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileLock{};
        std::chrono::milliseconds pause{1};
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return FileLock{};
            const auto now = Clock::now();
            if (now >= deadline)
                return fail("Otro proceso tiene bloqueado " + path.filename().string() +
                            " y no lo ha soltado a tiempo");
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, kLongestPause);
        }
        if (still_named(fd.get(), path)) return FileLock{std::move(fd)};
    }
    return FileLock{};
}

}  // namespace kelo
