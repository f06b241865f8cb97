/*
 * Runs the data folder's set-up in a fixed order: legacy roots are renamed first and what moved is
 * handed to the data migration; unfinished modpack imports are removed and each instance's game
 * files written before the settings are loaded and returned.
 */
#include "app/setup.h"

#include "instances/game_files/instance_game_files.h"
#include "instances/modpacks/modpack_id.h"

namespace kelo::app {

core::LauncherState setup_data_folder(const std::filesystem::path& data_dir, const core::LegacyBases& legacy,
                                      const core::TotalMemory& total_memory) {
    const auto moved = core::migrate_legacy_roots(legacy);
    core::migrate_legacy_data(data_dir, legacy, moved);
    instances::modpacks::remove_unfinished_imports(data_dir);
    instances::write_game_files_of_instances(data_dir);
    return core::load_launcher_state(data_dir, total_memory);
}

}  // namespace kelo::app
