// An opener that records what it was asked to open instead of opening it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace kelo::test {

class RecordingOpener final : public platform::Opener {
public:
    struct Opened {
        enum class Kind { url, path } kind;
        std::string target;
        bool operator==(const Opened&) const = default;
    };

    Result<void> open_url(std::string_view url) override;
    Result<void> open_path(const std::filesystem::path& path) override;

    // Every later call fails with this text (and is still recorded).
    void fail_with(std::string text);
    std::vector<Opened> opened() const;

private:
    Result<void> record(Opened::Kind kind, std::string target);

    mutable std::mutex mutex_;
    std::vector<Opened> opened_;
    std::optional<std::string> failure_;
};

}  // namespace kelo::test
