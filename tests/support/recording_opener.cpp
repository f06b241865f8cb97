/*
 * Stands in for the platform opener. Both open calls go through record, which under one mutex
 * appends the request and then returns the failure set by fail_with, if any.
 */
#include "support/recording_opener.h"

namespace kelo::test {

Result<void> RecordingOpener::open_url(std::string_view url) { return record(Opened::Kind::url, std::string(url)); }

Result<void> RecordingOpener::open_path(const std::filesystem::path& path) {
    return record(Opened::Kind::path, path.string());
}

void RecordingOpener::fail_with(std::string text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(text);
}

// Returned as a copy, so the caller can read it while other threads keep recording.
std::vector<RecordingOpener::Opened> RecordingOpener::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

Result<void> RecordingOpener::record(Opened::Kind kind, std::string target) {
    std::lock_guard lock(mutex_);
    opened_.push_back({kind, std::move(target)});
    if (failure_) return fail(*failure_);
    return success();
}

}  // namespace kelo::test
