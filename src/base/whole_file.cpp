/*
 * Opens a path only after checking that it names a regular file, then reads the open descriptor to
 * its end under a byte limit. read_whole_file chains the two, and the UniqueFd closes the
 * descriptor when it returns.
 */
#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/os_error.h"

namespace kelo {
namespace {

// A folder in the words reading it would have.
Error not_a_file(const struct stat& info) {
    return fail(S_ISDIR(info.st_mode) ? os_error_text(EISDIR) : std::string(kNotARegularFile));
}

}  // namespace

std::string file_too_large_text(std::uint64_t size_limit) {
    return "larger than " + std::to_string(size_limit) + " bytes";
}

Result<UniqueFd> open_regular_file(const std::filesystem::path& path, bool follow_link) {
    // Looked at before it is opened, as opening a device may already do something.
    struct stat named {};
    const int looked = follow_link ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named);
    // A failed stat falls through so that open reports the system's error; a link seen by lstat
    // passes here, and O_NOFOLLOW then refuses it at open.
    if (looked == 0 && !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) return not_a_file(named);
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
    UniqueFd fd{::open(path.c_str(), flags)};
    if (!fd) return fail(os_error_text(errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return fail(os_error_text(errno));
    // The type is checked again on the open descriptor, since the path may have changed between
    // the stat and the open.
    if (!S_ISREG(opened.st_mode)) return not_a_file(opened);
    return fd;
}

Result<std::string> read_open_file(int fd, std::uint64_t size_limit) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
    // A negative st_size is read as 0; the size serves only as a first check and a reserve hint.
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > size_limit) return fail(file_too_large_text(size_limit));
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        if (n == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::uint64_t>(n) > size_limit - content.size()) return fail(file_too_large_text(size_limit));
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

Result<std::string> read_whole_file(const std::filesystem::path& path, const WholeFileOptions& options) {
    KELO_TRY_ASSIGN(const UniqueFd fd, open_regular_file(path, options.follow_link));
    return read_open_file(fd.get(), options.size_limit);
}

}  // namespace kelo
