#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/held_file.h"

namespace kelo {
namespace {

// A lock file that goes again and again while it is waited for is someone's game; then
// there is no lock.
constexpr int kRenamedTries = 8;

}  // namespace

FileLock FileLock::hold(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < kRenamedTries; ++attempt) {
        // Read and write: NFS backs an exclusive lock only on a descriptor open for writing. A
        // lock file another user made (a start as root) is locked through reading, as a local
        // disk allows; it holds nothing, so anyone may read it.
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        UniqueFd fd{::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644)};
        if (!fd && errno == EACCES) fd = UniqueFd{::open(path.c_str(), O_RDONLY | kFlags)};
        if (!fd) return {};
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
        int locked = 0;
        while ((locked = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) return {};
        if (still_named(fd.get(), path)) return FileLock{std::move(fd)};
    }
    return {};
}

}  // namespace kelo
