/*
 * Recognizes temporary files named ".<name>.<tag>.part" and finds them beside a target. One route
 * rescans the folder on every call; the other, LeftoverFiles, scans each folder once under its
 * mutex and hands each target's matches out a single time.
 */
#include "net/leftover_files.h"

#include <algorithm>
#include <string>

namespace kelo::net {
namespace {

constexpr std::string_view kTempSuffix = ".part";
constexpr std::size_t kTagSize = 8;

bool is_hex_tag(std::string_view text) {
    return text.size() == kTagSize && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The target name of a temporary file's name, or empty.
std::string_view target_name_of(std::string_view entry) {
    // The fixed part is the leading dot, the dot before the tag, the tag and ".part", 15 bytes in
    // all. `<=` demands at least one name byte.
    const std::size_t fixed = 1 + 1 + kTagSize + kTempSuffix.size();
    if (entry.size() <= fixed || entry.front() != '.' || !entry.ends_with(kTempSuffix)) return {};
    const std::size_t tag = entry.size() - kTempSuffix.size() - kTagSize;
    // For ".a.0123abcd.part", `tag` is 16 - 5 - 8 = 3, entry[2] is '.', and the name is the single
    // byte "a". Upper-case hex is rejected.
    if (entry[tag - 1] != '.' || !is_hex_tag(entry.substr(tag, kTagSize))) return {};
    return entry.substr(1, tag - 2);
}

}  // namespace

bool is_leftover_of(std::string_view entry, std::string_view name) {
    // An empty name never matches, even though `target_name_of` returns empty for any non-match.
    return !name.empty() && target_name_of(entry) == name;
}

std::vector<std::filesystem::path> scan_leftovers(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // A missing or unreadable folder yields nothing, and an error midway stops the scan with what
    // was found so far.
    for (auto it = std::filesystem::directory_iterator(target.parent_path(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (is_leftover_of(it->path().filename().string(), name)) found.push_back(it->path());
    }
    return found;
}

std::vector<std::filesystem::path> LeftoverFiles::take(const std::filesystem::path& target) {
    std::lock_guard lock(mutex_);
    const std::filesystem::path folder = target.parent_path();
    // Only the first request for a folder scans it, so files created there later are never
    // reported.
    if (scanned_.insert(folder).second) {
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(folder, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::string entry = it->path().filename().string();
            const std::string_view name = target_name_of(entry);
            // Keys are built as folder plus name, so a lookup finds them only when `target` has
            // that same form.
            if (!name.empty()) by_target_[folder / std::string(name)].push_back(it->path());
        }
    }
    auto entry = by_target_.find(target);
    if (entry == by_target_.end()) return {};
    std::vector<std::filesystem::path> found = std::move(entry->second);
    // The entry is erased, so asking again for the same target gives an empty list.
    by_target_.erase(entry);
    return found;
}

}  // namespace kelo::net
