// The game version and mod loader of a launch, worked out from the version identifier and
// the instance and version documents that name them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace kelo::launch {

struct GameVersionChoice {
    std::string mc_version;
    std::optional<std::string> loader;
    std::optional<std::string> loader_version;

    bool operator==(const GameVersionChoice&) const = default;
};

// `candidates` are the parsed documents in order (instance.json, then the version document);
// non-objects are passed over. The game's own pre-release and release-candidate
// identifiers ("1.21-pre1", "1.20.5-rc1") are kept whole, also inside a loader's identifier.
GameVersionChoice choose_game_version(std::string_view version_id, const std::vector<Json>& candidates,
                                      std::optional<std::string> (*neoforge_minecraft_version)(std::string_view));

// Whether the loader version is to be looked up: absent, empty, "latest" or "0.16.10".
bool needs_loader_lookup(const std::optional<std::string>& loader_version);

}  // namespace kelo::launch
