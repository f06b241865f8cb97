/*
 * Adds up the lengths of the regular files under a path, walking the tree with a stack of pending
 * paths.
 */
#include "core/dir_size.h"

#include <system_error>
#include <vector>

namespace kelo::core {

std::uint64_t dir_size(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::uint64_t total = 0;
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the thread's stack.
    std::vector<fs::path> pending{path};
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        const fs::file_status status = fs::symlink_status(current, error);
        // Links are judged by their own status, so a link to a folder is not walked and cannot
        // loop.
        if (error || fs::is_symlink(status)) continue;
        if (!fs::is_directory(status)) {
            if (fs::is_regular_file(status)) {
                const std::uintmax_t length = fs::file_size(current, error);
                // A file whose size cannot be read adds nothing.
                if (!error) total += length;
            }
            continue;
        }
        fs::directory_iterator entries(current, error);
        if (error) continue;
        for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
            // A listing error stops this folder only, keeping the entries already queued.
            if (error) break;
            pending.push_back(entries->path());
        }
    }
    return total;
}

}  // namespace kelo::core
