// An update package on its way to replace the running program: a temporary file beside the
// executable (so the final rename stays on one file system), the streamed download into it,
// and the installation by one atomic rename that keeps the executable's mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"
#include "net/http_client.h"
#include "platform/unique_fd.h"

namespace kelo::shell::updater {

struct DownloadEvent {
    enum class Kind { started, progress, finished } kind{};
    std::optional<std::uint64_t> content_length;  // started: the announced length, if any
    std::uint64_t chunk_length = 0;               // progress: the piece's length
};
using DownloadEvents = std::function<void(const DownloadEvent&)>;

// Removed when dropped, unless it was installed.
class StagedFile {
public:
    StagedFile(std::filesystem::path path, platform::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    StagedFile(StagedFile&& other) noexcept
        : path_(std::exchange(other.path_, std::filesystem::path())), fd_(std::move(other.fd_)) {}
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_.get(); }
    void forget() { path_.clear(); }

private:
    std::filesystem::path path_;
    platform::UniqueFd fd_;
};

// A new private file in the target's folder; fails with a clear text when the folder cannot
// be written (a system-wide installation).
Result<StagedFile> stage_beside(const std::filesystem::path& target);

// Streams `url` into the staged file, reporting Started, one Progress per piece and Finished.
// A package above `max_bytes` is refused, before Started when its length says so. `cancel`
// set stops the transfer.
Result<void> download_package(const net::HttpClient& client, const std::string& url, StagedFile& file,
                              std::uint64_t max_bytes, const DownloadEvents& events, const std::atomic<bool>& cancel);

// Gives the staged file the target's mode and renames it over the target.
Result<void> install_over(StagedFile& file, const std::filesystem::path& target);

}  // namespace kelo::shell::updater
