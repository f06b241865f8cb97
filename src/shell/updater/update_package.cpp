/*
 * Creates a staging file beside the executable, streams a download into it, and renames it over
 * the executable. StagedFile ties the file's path to its descriptor. Its destructor deletes the
 * file unless install_over has called forget, so every failed step leaves no file behind.
 * download_package drives the HTTP client through two callbacks that share local state with it.
 * Its checks after send run in a fixed order so the most specific cause is the one reported. Calls
 * go stage_beside, then download_package, then install_over on the same StagedFile.
 */
#include "shell/updater/update_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"
#include "base/random_tag.h"
#include "net/status_text.h"
#include "shell/updater/transfer_limits.h"

namespace kelo::shell::updater {

namespace fs = std::filesystem;

namespace {

// Loops because write may take only part of the data: writing 10 bytes when the first call takes 4
// leaves 6 for the next turn. An interrupted call is retried. A return of 0 counts as failure, so
// the loop cannot spin.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

StagedFile::~StagedFile() {
    // An empty path means the file was moved from or already installed, so there is nothing to
    // delete.
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
}

Result<StagedFile> stage_beside(const fs::path& target) {
    const fs::path folder = target.parent_path();
    // For a target /opt/app/launcher this gives /opt/app/.launcher.update- followed by the random
    // tag.
    const fs::path path = folder / ("." + target.filename().string() + ".update-" + random_tag(12));
    // O_EXCL refuses an existing name, so the file is always new. Mode 0600 keeps it to the owner
    // until install_over copies the target's mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("The launcher cannot update itself: its folder " + folder.string() + " cannot be written (" +
                    os_error_text(errno) + ")");
    return StagedFile(path, platform::UniqueFd(fd));
}

Result<void> download_package(const net::HttpClient& client, const std::string& url, StagedFile& file,
                              std::uint64_t max_bytes, const DownloadEvents& events,
                              const std::atomic<bool>& cancel) {
    int status = 0;
    std::optional<std::uint64_t> announced;
    std::uint64_t received = 0;
    int write_error = 0;
    const auto head = [&](int code, const std::vector<net::HttpHeader>& headers) {
        status = code;
        if (code < 200 || code > 299) return false;
        announced = announced_length(headers);
        events({DownloadEvent::Kind::started, announced, 0});
        return !cancel.load();
    };
    const auto body = [&](std::string_view chunk) {
        if (cancel.load()) return false;
        if (!write_all(file.fd(), chunk)) {
            // A write returning 0 sets no errno, so EIO is reported when errno is 0.
            write_error = errno != 0 ? errno : EIO;
            return false;
        }
        received += chunk.size();
        events({DownloadEvent::Kind::progress, std::nullopt, chunk.size()});
        return true;
    };
    // A package past the limit is refused by the client: before Started when its length says
    // so, else as soon as its body passes the limit.
    net::HttpRequest request;
    request.url = url;
    request.body_limit = {max_bytes, "The update package"};
    auto result = client.send(request, body, head);
    if (cancel.load()) return fail("The update was cancelled");
    // status stays 0 when no head arrived, so only a received non-2xx code is named here.
    if (status != 0 && (status < 200 || status > 299))
        return fail("Downloading the update failed: " + net::status_error_text(status, url));
    if (!result && result.failure().over_limit) return fail(result.error());
    // Checked before the generic failure: a refused write also ends send with a failure, and the
    // saved errno says more about the cause.
    if (write_error != 0) return fail("Writing the update failed: " + os_error_text(write_error));
    if (!result)
        return fail("Downloading the update failed: " + transfer_failure_text(result.error(), client.settings()));
    // A body shorter than its announced length, e.g. 900 of 1000 bytes, is refused even though the
    // transfer itself succeeded.
    if (announced && *announced != received) return fail("The update download ended early");
    // Flushed before Finished is sent, so the bytes are on disk by the time the end is reported.
    if (::fsync(file.fd()) != 0) return fail("Writing the update failed: " + os_error_text(errno));
    events({DownloadEvent::Kind::finished, std::nullopt, 0});
    return success();
}

Result<void> install_over(StagedFile& file, const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return fail("Installing the update failed: " + target.string() + ": " + os_error_text(errno));
    // The mask keeps the permission bits, setuid, setgid and sticky included, and drops the
    // file-type bits. Syncing again puts the new mode on disk before the name changes.
    if (::fchmod(file.fd(), info.st_mode & 07777) != 0 || ::fsync(file.fd()) != 0)
        return fail("Installing the update failed: " + os_error_text(errno));
    if (::rename(file.path().c_str(), target.c_str()) != 0)
        return fail("Installing the update failed: " + target.string() + ": " + os_error_text(errno));
    // Clears the path so the destructor removes nothing once the file carries the target's name.
    file.forget();
    // The rename is durable once the folder is flushed.
    if (platform::UniqueFd folder{::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; folder)
        ::fsync(folder.get());
    return success();
}

}  // namespace kelo::shell::updater
