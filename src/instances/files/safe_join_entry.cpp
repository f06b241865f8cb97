#include "instances/files/safe_join_entry.h"

#include <string>

#include "instances/files/windows_path.h"

namespace kelo::instances {

Result<std::filesystem::path> safe_join_entry(const std::filesystem::path& base, std::string_view name) {
    const WindowsPath path = parse_windows_path(name);
    const std::string quoted = "'" + std::string(name) + "'";
    if (path.absolute()) return fail("Invalid archive entry: absolute path " + quoted);
    if (path.prefix || path.root || path.has_parent_component())
        return fail("Path traversal detected in archive entry: " + quoted);
    std::filesystem::path joined = join_components(base, path);
    if (!lies_below(base, joined)) return fail("Archive entry " + quoted + " escapes target directory");
    return joined;
}

}  // namespace kelo::instances
