/*
 * Splits a path text into prefix, root and name components with Windows separator rules, then lets
 * callers test it and join its components below a base, with lies_below as a final lexical check;
 * parse_windows_path never fails, and every refusal lies with its callers.
 */
#include "instances/files/windows_path.h"

#include <algorithm>

#include "base/safe_path.h"

namespace kelo::instances {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Skips one segment (up to the next separator or the end) from `at`.
std::size_t skip_segment(std::string_view text, std::size_t at) {
    while (at < text.size() && !is_separator(text[at])) ++at;
    return at;
}

}  // namespace

bool WindowsPath::has_parent_component() const {
    return std::find(components.begin(), components.end(), "..") != components.end();
}

WindowsPath parse_windows_path(std::string_view text) {
    WindowsPath path;
    std::size_t at = 0;
    // Example: "\\srv\share\a\b" skips "srv" and then "share", leaving components "a" and "b";
    // "\\?\C:\x" likewise leaves only "x".
    if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
        // \\server\share, \\?\..., \\.\device: a share prefix, which carries its root.
        path.prefix = true;
        path.root = true;
        at = skip_segment(text, 2);
        if (at < text.size()) at = skip_segment(text, at + 1);
    } else if (text.size() >= 2 && text[1] == ':' && is_ascii_letter(text[0])) {
        path.prefix = true;
        at = 2;
        // A drive with no separator after it, as in "C:foo", sets the prefix but not the root.
        path.root = at < text.size() && is_separator(text[at]);
    } else {
        path.root = !text.empty() && is_separator(text[0]);
    }
    // Runs of separators are skipped, so "/a//b/" gives only "a" and "b"; the components are views
    // into `text`, which must outlive the result.
    while (at < text.size()) {
        while (at < text.size() && is_separator(text[at])) ++at;
        const std::size_t end = skip_segment(text, at);
        if (end > at) path.components.push_back(text.substr(at, end - at));
        at = end;
    }
    return path;
}

bool is_plain_path_text(std::string_view text) {
    return text.find("..") == std::string_view::npos && !has_control_character(text);
}

bool is_accepted_subpath(std::string_view subpath) {
    if (!is_plain_path_text(subpath)) return false;
    const WindowsPath path = parse_windows_path(subpath);
    return !path.prefix && !path.root;
}

std::filesystem::path join_components(const std::filesystem::path& base, const WindowsPath& relative) {
    std::filesystem::path joined = base;
    for (std::string_view component : relative.components)
        if (component != ".") joined /= std::string(component);
    return joined;
}

bool lies_below(const std::filesystem::path& base, const std::filesystem::path& path) {
    const auto normal_base = base.lexically_normal();
    const auto normal_path = path.lexically_normal();
    auto b = normal_base.begin();
    auto p = normal_path.begin();
    // Each non-empty component of the normalized base must equal the path's component at the same
    // place; further path components below it are allowed.
    for (; b != normal_base.end(); ++b, ++p) {
        if (b->empty()) continue;  // the trailing "" of a base written with a final "/"
        if (p == normal_path.end() || *p != *b) return false;
    }
    return true;
}

}  // namespace kelo::instances
