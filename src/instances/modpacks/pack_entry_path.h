// The guard of the instance's own record, which a pack may not replace. Names from a pack are
// joined below the instance with `safe_join_entry` (instances/files).
#pragma once

#include <filesystem>

namespace kelo::instances::modpacks {

// True for the instance's own record, instances/<id>/instance.json.
bool is_instance_record(const std::filesystem::path& instance_dir, const std::filesystem::path& target);

}  // namespace kelo::instances::modpacks
