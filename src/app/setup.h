// Set-up's back-end steps, in their order: the legacy renames and the one-time migration,
// the modpack imports that killed runs left unfinished, servers.dat and options.txt of every
// instance, then the settings load. The temporary files of killed writes are swept later, off
// the main thread (App::remove_stale_temporary_files_once).
#pragma once

#include <filesystem>

#include "core/launcher_state.h"
#include "core/legacy_migration.h"

namespace kelo::app {

// Never fails; returns the normalised settings that were saved (or could not be).
core::LauncherState setup_data_folder(const std::filesystem::path& data_dir, const core::LegacyBases& legacy,
                                      const core::TotalMemory& total_memory);

}  // namespace kelo::app
