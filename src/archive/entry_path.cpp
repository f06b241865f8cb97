/*
 * Turns archive entry names into path components that cannot leave the extraction root, and checks
 * that a symbolic link's target, read from the folder that holds the link, stays below that root.
 * Both backslash and slash split components.
 */
#include "archive/entry_path.h"

#include "base/safe_path.h"

namespace kelo::archive {
namespace {

bool is_separator(char ch) { return ch == '/' || ch == '\\'; }

// A letter followed by a colon, so "C:x" is refused even with no separator after it.
bool has_drive_prefix(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The loop runs to i == size so that the last part is flushed. Example: "a//./b/" gives {"a",
// "b"}.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_separator(text[i])) continue;
        std::string_view part = text.substr(start, i - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

}  // namespace

Error refused_entry(std::string_view name, std::string_view why) {
    return fail("Refused archive entry '" + escape_control_characters(name) + "': " + std::string(why));
}

Result<std::vector<std::string>> entry_components(std::string_view name) {
    // The leading-separator and drive checks look at the raw name, before splitting drops empty
    // parts.
    if (!name.empty() && is_separator(name[0])) return refused_entry(name, "absolute path");
    if (has_drive_prefix(name)) return refused_entry(name, "drive prefix");
    std::vector<std::string> out;
    for (auto part : split(name)) {
        // Any ".." is refused, even in "a/../b", which would stay inside.
        if (part == "..") return refused_entry(name, "path traversal");
        out.emplace_back(part);
    }
    return out;
}

Result<void> check_link_target(std::string_view name, const std::vector<std::string>& link, std::string_view target) {
    if (target.empty()) return refused_entry(name, "empty link target");
    if (is_separator(target[0]) || has_drive_prefix(target)) return refused_entry(name, "link to an absolute path");
    // Example: the link "a/b/l" starts at depth 2. The target "../../x" goes to 1, then 0, then 1
    // and passes. "../../../x" reaches ".." at depth 0 and is refused. Names inside the target are
    // counted as plain folders, so links among them are not followed here.
    std::size_t depth = link.empty() ? 0 : link.size() - 1;  // the folder holding the link
    for (auto part : split(target)) {
        if (part != "..") {
            ++depth;
        } else if (depth == 0) {
            return refused_entry(name, "link points outside the target folder");
        } else {
            --depth;
        }
    }
    return success();
}

}  // namespace kelo::archive
