// The marker of an instance folder that a modpack is still being installed into, from the
// reservation of its id to the installation's last step: such an instance is not listed, and
// one a killed run left is removed at the next start (instances/modpacks/modpack_id.h).
#pragma once

#include <filesystem>

#include "core/data_layout.h"

namespace kelo::core {

inline std::filesystem::path import_marker(const InstanceLayout& instance) {
    return instance.root() / ".kelo-importing";
}

}  // namespace kelo::core
