// Works out a launch's loader identifiers and folders and loads the documents already on disk.
#pragma once

#include <string_view>

#include "base/result.h"
#include "install/launcher.h"

namespace kelo::install {

// Forge versions before 1.12.2 build 2848 come with the legacy installer (only for game
// versions with major number 1).
bool is_legacy_forge(std::string_view mc_version, std::string_view loader_version);

// Fills the version part of the launcher (below its `root_dir`). `mc_version` and a non-empty
// `loader_version` must pass the identifier check ("Invalid identifier"). A document on disk
// that cannot be read or parsed fails with its path.
Result<void> resolve_version(Launcher& launcher, std::string_view mc_version, std::string_view loader,
                             std::string_view loader_version);

}  // namespace kelo::install
