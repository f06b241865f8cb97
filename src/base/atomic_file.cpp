#include "base/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/os_error.h"

namespace kelo {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int close() {
        int result = 0;
        if (fd_ >= 0) result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return success();
}

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    const auto tmp = temporary_sibling(path);
    // A stale temporary file (or a planted link) from an earlier attempt goes first.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail(os_error_text(errno));
    Descriptor fd{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode)};
    if (fd.get() < 0) return fail(os_error_text(errno));
    auto discard = [&](int error) {
        fd.close();
        ::unlink(tmp.c_str());
        return fail(os_error_text(error));
    };
    if (auto written = write_all(fd.get(), bytes); !written) {
        fd.close();
        ::unlink(tmp.c_str());
        return written;
    }
    if (::fsync(fd.get()) != 0) return discard(errno);
    if (fd.close() != 0) return discard(errno);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(tmp.c_str());
        return fail(os_error_text(error));
    }
    return success();
}

}  // namespace kelo
