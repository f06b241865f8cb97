// The start-up passes over <data>/instances: servers.dat for every instance folder, then
// options.txt for every instance folder; a failing folder is logged and the pass goes on.
#pragma once

#include <filesystem>

namespace kelo::instances {

void write_game_files_of_instances(const std::filesystem::path& data_dir);

}  // namespace kelo::instances
