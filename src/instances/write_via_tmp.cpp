/*
 * Writes every byte to the temporary path, forces it to disk, closes it and renames it over the
 * target; each failing step returns the system's error text and stops there.
 */
#include "instances/write_via_tmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelo::instances {
namespace {

Error system_error() { return fail(std::strerror(errno)); }

}  // namespace

Result<void> write_via_tmp(const std::filesystem::path& target, const std::filesystem::path& tmp,
                           std::string_view bytes) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return system_error();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write wrote nothing, so it is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close, which may change it.
            const int saved = errno;
            ::close(fd);
            return fail(std::strerror(saved));
        }
        written += static_cast<std::size_t>(n);
    }
    // The bytes reach the disk before the rename makes them the target.
    if (::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        return fail(std::strerror(saved));
    }
    if (::close(fd) != 0) return system_error();
    if (std::rename(tmp.c_str(), target.c_str()) != 0) return system_error();
    return success();
}

}  // namespace kelo::instances
