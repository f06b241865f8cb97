/*
 * Turns library entries into file paths under the data folder's libraries directory. It keeps
 * their order and drops entries that are absent, already listed or excluded by their rules.
 * join_classpath then joins the kept paths with the platform separator.
 */
#include "install/libraries/classpath.h"

#include <system_error>
#include <unordered_set>

#include "base/json.h"
#include "core/data_layout.h"
#include "install/libraries/library_rules.h"
#include "install/libraries/maven_path.h"

namespace kelo::install {

Result<std::vector<std::string>> build_classpath(const std::filesystem::path& root, const Json& entries) {
    std::vector<std::string> paths;
    std::unordered_set<std::string> taken;
    // A missing or non-array list gives an empty class path, not a failure.
    if (!entries.is_array()) return paths;
    for (const Json& entry : entries) {
        std::string coordinate;
        if (entry.is_object()) {
            const auto name = entry.find("name");
            if (name == entry.end() || !name->is_string()) return fail("Invalid library entry: " + entry.dump());
            coordinate = name->get<std::string>();
        } else if (entry.is_string()) {
            coordinate = entry.get<std::string>();
        } else {
            // Entries that are neither objects nor text, such as numbers or null, are skipped.
            continue;
        }
        auto relative = maven_path(coordinate);
        // One unsafe coordinate fails the whole list, even if later entries are fine.
        if (!relative) return fail(relative.error());
        std::string path = (core::DataLayout(root).libraries() / *relative).string();
        std::error_code error;
        // An error while checking existence counts as a missing file.
        if (!std::filesystem::exists(path, error)) continue;
        if (taken.contains(path)) continue;
        // Rules are checked last, so an excluded library never takes a path that a later entry
        // could use.
        if (!library_rules_allow(entry)) continue;
        taken.insert(path);
        paths.push_back(std::move(path));
    }
    return paths;
}

std::string join_classpath(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& path : paths) {
        // The separator goes only between paths: {"a","b"} gives "a:b", and an empty list gives
        // "".
        if (!joined.empty()) joined += kClasspathSeparator;
        joined += path;
    }
    return joined;
}

}  // namespace kelo::install
