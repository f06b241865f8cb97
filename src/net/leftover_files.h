// The temporary files that killed runs left beside their targets (".<name>.<tag>.part"), found
// with one scan of each folder however many files are stored there: a phase that stores
// thousands of files into one folder would otherwise read the folder once per file.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace kelo::net {

// True for ".<name>.<8 lower-case hex digits>.part".
bool is_leftover_of(std::string_view entry, std::string_view name);

// The entries of `folder` that are temporary files of `target`'s name.
std::vector<std::filesystem::path> scan_leftovers(const std::filesystem::path& target);

class LeftoverFiles {
public:
    // The temporary files of `target` that were there when its folder was first asked about;
    // each is answered once.
    std::vector<std::filesystem::path> take(const std::filesystem::path& target);

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> scanned_;
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> by_target_;
};

}  // namespace kelo::net
