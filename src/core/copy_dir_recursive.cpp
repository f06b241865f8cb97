/*
 * Places each entry of the source tree under the target by walking it folder by folder, making
 * each missing target folder before listing the source one. Subfolders are handled by recursion
 * with one shared tally, so the counts returned cover the whole tree. Each non-folder entry is
 * tried as a hard link first and falls back to a copy of the link or file; a failure there is
 * logged and counted, not returned.
 */
#include "core/copy_dir_recursive.h"

#include <cstdio>

#include "base/os_error.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;

// A hard link, else a copy of the file or of the link itself.
std::error_code place_entry(const fs::directory_entry& entry, const fs::path& target) {
    // Any link error, whatever its cause, only selects the copy path.
    std::error_code error;
    fs::create_hard_link(entry.path(), target, error);
    if (!error) return {};
    error.clear();
    // The entry's own type decides, so a link is copied as a link.
    if (entry.is_symlink(error)) {
        fs::copy_symlink(entry.path(), target, error);
    } else {
        fs::copy_file(entry.path(), target, fs::copy_options::none, error);
    }
    return error;
}

Result<void> copy_tree(const fs::path& source, const fs::path& target, TreeCopy& tally) {
    std::error_code error;
    if (!fs::exists(target, error)) {
        fs::create_directories(target, error);
        if (error) return fail(os_error_text(error));
    }
    fs::directory_iterator it(source, error);
    if (error) return fail(os_error_text(error));
    // An error from increment is checked at the top of the next pass, or after the loop once it
    // ends.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return fail(os_error_text(error));
        const fs::directory_entry& entry = *it;
        const auto status = entry.symlink_status(error);
        if (error) return fail(os_error_text(error));
        const fs::path destination = target / entry.path().filename();
        // Folders are always recursed into, never linked.
        if (fs::is_directory(status)) {
            KELO_TRY(copy_tree(entry.path(), destination, tally));
            continue;
        }
        // An existing target entry, even a dangling link, is left as it is and not counted.
        if (fs::exists(fs::symlink_status(destination, error))) continue;
        if (auto failure = place_entry(entry, destination)) {
            std::fprintf(stderr, "[MIGRATION] Failed to copy %s: %s\n", entry.path().c_str(),
                         os_error_text(failure).c_str());
            ++tally.failed;
            continue;
        }
        ++tally.placed;
    }
    if (error) return fail(os_error_text(error));
    return success();
}

}  // namespace

Result<TreeCopy> copy_dir_recursive(const fs::path& source, const fs::path& target) {
    TreeCopy tally;
    KELO_TRY(copy_tree(source, target, tally));
    return tally;
}

}  // namespace kelo::core
