// Works out a launch's loader identifiers and folders and loads the documents already on disk.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "install/launcher.h"

namespace kelo::install {

// The four loader targets: "forge-{mc}-{lv}", "neoforge-{lv}", "fabric-loader-{mc}-{lv}",
// "quilt-loader-{lv}", each in root/versions; the one named `loader` exactly is enabled.
void fill_loader_targets(ResolvedVersion& version, const std::filesystem::path& root, std::string_view loader);

// Forge versions before 1.12.2 build 2848 come with the legacy installer (only for game
// versions with major number 1).
bool is_legacy_forge(std::string_view mc_version, std::string_view loader_version);

// `mc_version` and a non-empty `loader_version` must pass the identifier check ("Invalid
// identifier"). A document on disk that cannot be read or parsed fails with its path.
Result<ResolvedVersion> resolve_version(const std::filesystem::path& root, std::string_view mc_version,
                                        std::string_view loader, std::string_view loader_version);

}  // namespace kelo::install
