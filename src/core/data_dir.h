// The one folder the launcher keeps all its files in: ".kelo" beside the executable, so a
// copy of the program in another folder has a data folder of its own.
#pragma once

#include <filesystem>
#include <optional>

namespace kelo::core {

// Asked afresh at every call; nothing is cached or created (callers create what they write).
std::filesystem::path data_dir();

// The executable's folder joined with ".kelo", else the current folder joined with ".kelo",
// else the relative ".kelo".
std::filesystem::path data_dir_for(const std::optional<std::filesystem::path>& executable,
                                   const std::optional<std::filesystem::path>& current_folder);

}  // namespace kelo::core
