/*
 * Makes a folder with its missing parents and, unless kept, removes on destruction what it made,
 * upward while each stays empty, stopping at the highest folder it made.
 */
#include "base/made_folder.h"

#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace kelo {

Result<MadeFolder> MadeFolder::create(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path top;
    // Finds the highest missing folder: for a/b/c with only a present, top becomes a/b; the root
    // check ends the walk.
    for (fs::path missing = folder; !missing.empty() && !fs::exists(fs::symlink_status(missing, error));
         missing = missing.parent_path()) {
        top = missing;
        if (missing == missing.parent_path()) break;
    }
    const bool made = fs::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
    // An existing folder gives a guard that removes nothing.
    if (!made || top.empty()) return MadeFolder({}, {});
    return MadeFolder(folder, top);
}

MadeFolder::MadeFolder(MadeFolder&& other) noexcept
    : made_(std::exchange(other.made_, {})), top_(std::exchange(other.top_, {})) {}

MadeFolder::~MadeFolder() {
    std::error_code error;
    // fs::remove takes only an empty folder; one that holds anything ends the walk.
    for (std::filesystem::path folder = made_; !folder.empty(); folder = folder.parent_path()) {
        if (!std::filesystem::remove(folder, error) || folder == top_) break;
    }
}

}  // namespace kelo
