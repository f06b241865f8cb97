// Set-up's back-end steps, in their order: the legacy renames and the one-time migration,
// what killed runs left in the instances (unfinished modpack imports, temporary files),
// servers.dat and options.txt of every instance, then the settings load.
#pragma once

#include <filesystem>

#include "core/launcher_state.h"
#include "core/legacy_migration.h"

namespace kelo::app {

// Never fails; returns the normalised settings that were saved (or could not be).
core::LauncherState setup_data_folder(const std::filesystem::path& data_dir, const core::LegacyBases& legacy,
                                      const core::TotalMemory& total_memory);

}  // namespace kelo::app
