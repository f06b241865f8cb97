// Instance-relative paths and archive entry names read with the Windows rules on every
// system, so that a name the game's own platform would refuse is refused here too: "/" and
// "\" both separate, and a path may begin with a drive ("C:") or a share ("\\server\share")
// prefix and a root.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kelo::instances {

struct WindowsPath {
    bool prefix = false;                       // a drive letter and colon, or a share
    bool root = false;                         // a separator after the prefix (always, for a share)
    std::vector<std::string_view> components;  // ".", ".." and names; empty segments dropped

    bool absolute() const { return prefix && root; }
    bool has_parent_component() const;
};

WindowsPath parse_windows_path(std::string_view text);

// The test every path text from a command argument passes first: no ".." anywhere in it (a..b
// included) and no control character (the system would read a name only up to a NUL).
bool is_plain_path_text(std::string_view text);

// The rule for a subpath taken from a command argument: a plain path text with no root and no
// prefix. The empty subpath names the folder itself.
bool is_accepted_subpath(std::string_view subpath);

// `relative`'s names below `base`, "." dropped; the caller has refused "..", roots and prefixes.
std::filesystem::path join_components(const std::filesystem::path& base, const WindowsPath& relative);

// True when `path` is `base` or lies below it, compared component by component.
bool lies_below(const std::filesystem::path& base, const std::filesystem::path& path);

}  // namespace kelo::instances
