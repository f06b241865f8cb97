// Joins an archive entry name (or any outside name) below a folder, read with the Windows
// path rules of windows_path.h, so that no name reaches outside the folder.
//
//   auto target = safe_join_entry(destination, entry.name);
//   if (!target) { /* skip the entry; target.error() says why */ }
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kelo::instances {

// Fails with "Invalid archive entry: absolute path '{name}'" for a prefix followed by a root,
// "Path traversal detected in archive entry: '{name}'" for any other prefix, a root or a ".."
// component, "Invalid archive entry: control character in '{name}'" (a NUL would cut the name
// short), and "Archive entry '{name}' escapes target directory" when the joined path does not
// lie below `base`; the name's control characters are written escaped. "." components are
// dropped.
Result<std::filesystem::path> safe_join_entry(const std::filesystem::path& base, std::string_view name);

// As safe_join_entry, for a file to be written: a name that leaves nothing below `base` ("",
// ".", "./") fails with "Invalid archive entry: no file name in '{name}'".
Result<std::filesystem::path> safe_join_file_entry(const std::filesystem::path& base, std::string_view name);

}  // namespace kelo::instances
