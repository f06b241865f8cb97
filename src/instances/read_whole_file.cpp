/*
 * Reads a file with POSIX calls in 64 KiB pieces until end of file, retrying reads interrupted by
 * a signal and closing the descriptor on every path.
 */
#include "instances/read_whole_file.h"

#include "base/os_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kelo::instances {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(os_error_text(errno));
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before `close`, which could overwrite it.
            const int saved = errno;
            ::close(fd);
            return fail(os_error_text(saved));
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace kelo::instances
