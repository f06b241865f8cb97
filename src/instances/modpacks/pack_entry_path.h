// Joining a name taken from a pack (an archive entry, a file path of the index, a file name
// of a resolve answer) below a folder of the instance, never outside it.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kelo::instances::modpacks {

// Fails with "Invalid archive entry: absolute path '{}'" for an absolute name, "Path traversal
// detected in archive entry: '{}'" for a root or ".." component, and "Archive entry '{}'
// escapes target directory" when the result would not lie below `base`.
Result<std::filesystem::path> join_pack_entry(const std::filesystem::path& base, std::string_view name);

// True for the instance's own record, instances/<id>/instance.json, which a pack may not
// replace.
bool is_instance_record(const std::filesystem::path& instance_dir, const std::filesystem::path& target);

}  // namespace kelo::instances::modpacks
