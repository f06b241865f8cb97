/*
 * Compares lexically normalised paths, so a target spelled with "." or ".." that lands on
 * instance.json still matches.
 */
#include "instances/modpacks/pack_entry_path.h"

#include "core/data_layout.h"

namespace kelo::instances::modpacks {

bool is_instance_record(const std::filesystem::path& instance_dir, const std::filesystem::path& target) {
    return target.lexically_normal() == core::InstanceLayout(instance_dir).instance_json().lexically_normal();
}

}  // namespace kelo::instances::modpacks
