// The launcher's data folder `.kelo`: beside the executable, else in the current folder,
// else the relative path.
#pragma once

#include <filesystem>

namespace kelo::shell {

std::filesystem::path launcher_data_dir();

}  // namespace kelo::shell
