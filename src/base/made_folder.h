// A folder made (with its parents) for one step that may fail: dropped before `keep`, it is
// removed again if this made it and it is still empty, so a failed step leaves no empty folder
// behind. Its parents made with it stay.
#pragma once

#include <filesystem>
#include <utility>

#include "base/result.h"

namespace kelo {

class MadeFolder {
public:
    // Fails with the system's text.
    static Result<MadeFolder> create(const std::filesystem::path& folder);

    MadeFolder(MadeFolder&& other) noexcept;
    MadeFolder& operator=(MadeFolder&&) = delete;
    ~MadeFolder();

    void keep() { made_.clear(); }

private:
    explicit MadeFolder(std::filesystem::path made) : made_(std::move(made)) {}
    std::filesystem::path made_;  // empty: nothing to remove
};

}  // namespace kelo
