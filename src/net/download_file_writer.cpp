#include "net/download_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelo::net {
namespace {

constexpr std::string_view kTempSuffix = ".part";

std::string random_tag() {
    unsigned value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value) value = static_cast<unsigned>(::getpid());
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag(8, '0');
    for (int i = 0; i < 8; ++i) tag[i] = digits[(value >> (4 * i)) & 0xF];
    return tag;
}

std::string error_text(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

bool sha1_is_checked(std::string_view expected) { return expected.size() == 40; }

DownloadFileWriter::DownloadFileWriter(std::filesystem::path target, LeftoverFiles* leftovers)
    : target_(std::move(target)), leftovers_(leftovers) {}

DownloadFileWriter::~DownloadFileWriter() { discard(); }

Result<void> DownloadFileWriter::open() {
    const std::filesystem::path folder = target_.parent_path();
    const std::string name = target_.filename().string();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string file = ".";
        file.append(name).append(".").append(random_tag()).append(kTempSuffix);
        std::filesystem::path candidate = folder / file;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return fail(error_text("Cannot write", target_, errno));
            continue;
        }
        // The lock tells a live file from one a killed run left (the kernel drops it with the
        // process); a file removed before the lock was taken is given up.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlink(candidate.c_str());
            continue;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temp_ = std::move(candidate);
        return success();
    }
    return fail(error_text("Cannot write", target_, EEXIST));
}

Result<void> DownloadFileWriter::write(std::string_view data) {
    if (fd_ < 0) KELO_TRY(open());
    hasher_.update(data);
    while (!data.empty()) {
        const ssize_t written = ::write(fd_, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(error_text("Cannot write", target_, errno));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return success();
}

std::string DownloadFileWriter::finish_hex() { return hasher_.finish_hex(); }

Result<void> DownloadFileWriter::commit() {
    if (fd_ < 0) KELO_TRY(open());
    // Before the rename: a kill in between leaves the target missing, so a later run comes back.
    remove_leftovers();
    // Renamed while still open and locked, so no other writer takes it for a leftover.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        return fail(error_text("Cannot write", target_, error));
    }
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(target_.c_str());
        return fail(error_text("Cannot write", target_, error));
    }
    return success();
}

void DownloadFileWriter::remove_leftovers() const {
    const auto found = leftovers_ ? leftovers_->take(target_) : scan_leftovers(target_);
    for (const auto& path : found) {
        if (path == temp_) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());  // no live writer holds it
        ::close(fd);
    }
}

void DownloadFileWriter::discard() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace kelo::net
