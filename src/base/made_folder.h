// A folder made (with its parents) for one step that may fail: dropped before `keep`, what
// this made of it is removed again while still empty, from the folder up to the first parent
// made, so a failed step leaves no empty folder behind.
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
    MadeFolder(std::filesystem::path made, std::filesystem::path top)
        : made_(std::move(made)), top_(std::move(top)) {}
    std::filesystem::path made_;  // empty: nothing to remove
    std::filesystem::path top_;   // the highest folder made
};

}  // namespace kelo
