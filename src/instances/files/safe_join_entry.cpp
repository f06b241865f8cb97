/*
 * Reads an entry name with parse_windows_path, refuses a prefix, a root, a ".." component or a
 * control character, joins what remains below the base and checks lexically that the result stays
 * below it; safe_join_file_entry adds that a file needs a name.
 */
#include "instances/files/safe_join_entry.h"

#include <string>

#include "base/safe_path.h"
#include "instances/files/windows_path.h"

namespace kelo::instances {

Result<std::filesystem::path> safe_join_entry(const std::filesystem::path& base, std::string_view name) {
    const WindowsPath path = parse_windows_path(name);
    const std::string quoted = "'" + escape_control_characters(name) + "'";
    // Tested before the next line, so "C:\x" is reported as absolute while "C:x" or "\x" is
    // reported as traversal.
    if (path.absolute()) return fail("Invalid archive entry: absolute path " + quoted);
    if (path.prefix || path.root || path.has_parent_component())
        return fail("Path traversal detected in archive entry: " + quoted);
    if (has_control_character(name)) return fail("Invalid archive entry: control character in " + quoted);
    std::filesystem::path joined = join_components(base, path);
    if (!lies_below(base, joined)) return fail("Archive entry " + quoted + " escapes target directory");
    return joined;
}

Result<std::filesystem::path> safe_join_file_entry(const std::filesystem::path& base, std::string_view name) {
    auto joined = safe_join_entry(base, name);
    if (joined && joined->lexically_normal() == base.lexically_normal())
        return fail("Invalid archive entry: no file name in '" + escape_control_characters(name) + "'");
    return joined;
}

}  // namespace kelo::instances
