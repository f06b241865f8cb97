/*
 * Streams one download into a uniquely named sibling temporary file, created on the first write,
 * and then either renames it over the target or removes it. The calls go in this order: any number
 * of `write` calls, an optional `sha1_hex`, then `commit` or `discard`; the destructor discards
 * whatever was not committed. `fd_` stays -1 until the file exists, and `temp_` is empty whenever
 * there is no temporary file to remove. A commit first clears other runs' leftover temporary files
 * of the same target, taking them from a shared `LeftoverFiles` when one was given.
 */
#include "net/download_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/digest.h"
#include "base/held_file.h"
#include "base/random_tag.h"

namespace kelo::net {
namespace {

// For target "a.jar" the temporary name is ".a.jar.<tag>.part", in the target's own folder.
constexpr std::string_view kTempSuffix = ".part";
constexpr std::size_t kReadBlock = 64 * 1024;

// For example ("Cannot write", "/x/a.jar", ENOENT) gives "Cannot write /x/a.jar: " followed by
// strerror's text for ENOENT.
std::string error_text(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

// 40 is the length of a SHA-1 in hex (20 bytes, two digits each); an empty string or any other
// length skips the check.
bool sha1_is_checked(std::string_view expected) { return expected.size() == 40; }

DownloadFileWriter::DownloadFileWriter(std::filesystem::path target, LeftoverFiles* leftovers)
    : target_(std::move(target)), leftovers_(leftovers) {}

DownloadFileWriter::~DownloadFileWriter() { discard(); }

Result<void> DownloadFileWriter::open() {
    const std::filesystem::path folder = target_.parent_path();
    const std::string name = target_.filename().string();
    // The hold tells a live file from one a killed run left (the kernel drops it with the
    // process).
    HeldEntry made =
        make_held_entry([&] { return folder / ("." + name + "." + random_tag(8) + std::string(kTempSuffix)); },
                        [](const std::filesystem::path& path, UniqueFd& fd) {
                            // O_EXCL makes an existing name fail instead of opening another
                            // writer's file; EEXIST is reported as kNameTaken, apart from every
                            // other errno.
                            fd = UniqueFd{::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
                            if (fd) return 0;
                            return errno == EEXIST ? kNameTaken : errno;
                        },
                        8);
    // The message names the target, not the temporary path.
    if (!made.fd) return fail(error_text("Cannot write", target_, made.error));
    // From here the raw descriptor is closed only by `commit` or `discard`.
    fd_ = made.fd.release();
    temp_ = std::move(made.path);
    return success();
}

Result<void> DownloadFileWriter::write(std::string_view data) {
    if (fd_ < 0) KELO_TRY(open());
    while (!data.empty()) {
        // `::write` may take only part of the data, so the loop goes on from where it stopped;
        // EINTR just retries.
        const ssize_t written = ::write(fd_, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(error_text("Cannot write", target_, errno));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return success();
}

Result<std::string> DownloadFileWriter::sha1_hex() const {
    Sha1Hasher hasher;
    // With no write yet there is no file, and the result is the SHA-1 of empty input.
    if (fd_ >= 0) {
        std::vector<char> block(kReadBlock);
        for (off_t offset = 0;;) {
            // `pread` at an explicit offset reads from the start without moving the descriptor's
            // write position.
            const ssize_t got = ::pread(fd_, block.data(), block.size(), offset);
            if (got < 0) {
                if (errno == EINTR) continue;
                return fail(error_text("Cannot write", target_, errno));
            }
            if (got == 0) break;
            hasher.update({block.data(), static_cast<std::size_t>(got)});
            offset += got;
        }
    }
    return hasher.finish_hex();
}

Result<void> DownloadFileWriter::commit() {
    // An empty body never called `write`, so this creates the file and the target ends up empty.
    if (fd_ < 0) KELO_TRY(open());
    // Before the rename: a kill in between leaves the target missing, so a later run comes back.
    remove_leftovers();
    // Renamed while still open and locked, so no other writer takes it for a leftover.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        // errno is saved first because `discard` calls unlink and close, which may overwrite it.
        const int error = errno;
        discard();
        return fail(error_text("Cannot write", target_, error));
    }
    // Cleared so that a later `discard` (the destructor's) does not unlink the path the file no
    // longer has.
    temp_.clear();
    const int fd = fd_;
    // Reset before closing so that `discard` never closes the descriptor a second time.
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
        // This writer's own temporary file also matches the target and must survive.
        if (path == temp_) continue;
        const UniqueFd fd = open_to_probe(path);
        if (fd && hold_if_unheld(fd.get(), path) == Probe::taken) ::unlink(path.c_str());  // no live writer holds it
    }
}

// Each part is cleared once done, so a repeated call does nothing.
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
