// What a pack asks for: the game version, the mod loader and the instance's name.
#pragma once

#include <optional>
#include <string>

namespace kelo::instances::modpacks {

struct PackVersion {
    std::string game_version;
    std::string loader = "vanilla";
    std::string loader_version;       // empty for "vanilla"
    std::optional<std::string> name;  // none: the instance id
};

}  // namespace kelo::instances::modpacks
