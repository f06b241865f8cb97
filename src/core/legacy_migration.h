// Brings the data of the launcher's earlier brand (folders named after Vorn) over: renames
// its folders where the new name is free, and once per data folder copies its settings,
// stores and game folders in, leaving the marker ".migration_completed".
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/environment.h"

namespace kelo::core {

// The base folders that locate legacy data; an unknown one is left out.
struct LegacyBases {
    std::optional<std::filesystem::path> exe_dir;
    std::optional<std::filesystem::path> cwd;
    std::optional<std::filesystem::path> roaming;  // $XDG_CONFIG_HOME, else ~/.config
    std::optional<std::filesystem::path> home;
};

// The running program's bases: its executable's folder, the working folder, the roaming
// folder and $HOME.
LegacyBases legacy_bases_of_this_process(const platform::Environment& environment);

struct FolderMove {
    std::filesystem::path from;
    std::filesystem::path to;
};

// Renames `legacy` to `renamed` when only the first exists, then vorn_objects inside the
// new folder to kelo_objects when that name is free. True when the first rename happened.
bool migrate_legacy_root(const std::filesystem::path& legacy, const std::filesystem::path& renamed);

// The four renames in order (<cwd>/.vorn, <exe>/.vorn, <roaming>/vorn, <home>/.vorn); the
// folders that moved.
std::vector<FolderMove> migrate_legacy_roots(const LegacyBases& bases);

// The one-time copy into `data`. A candidate that one of `moved` renamed is read under its
// new name. Failed copies are written to standard error and keep the marker unwritten.
void migrate_legacy_data(const std::filesystem::path& data, const LegacyBases& bases,
                         const std::vector<FolderMove>& moved);

}  // namespace kelo::core
