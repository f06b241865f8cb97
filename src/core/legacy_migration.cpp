/*
 * Brings data from legacy folders into the current data folder at start-up. migrate_legacy_roots
 * first renames each legacy root to its new name beside it and reports the moves.
 * migrate_legacy_data then walks the legacy locations, maps moved ones to their new paths and
 * drops duplicates. It copies config files and data trees from each remaining location into the
 * data folder. A marker file, written only when every copy succeeded, makes later starts skip the
 * whole step; any failure leaves it unwritten, so the next start tries again.
 */
#include "core/legacy_migration.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "base/file_lock.h"
#include "base/os_error.h"
#include "core/copy_dir_recursive.h"
#include "core/data_layout.h"
#include "platform/executable_path.h"
#include "platform/user_folders.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;

// The first two names form the profile store, which is copied under its lock and by its own
// replacement rule.
constexpr std::string_view kConfigFiles[] = {"launcher_state.json", "profiles.json", "profiles.key",
                                             "wardrobe.json",       "playtime.json", "version_manifest.json"};
// These trees are copied whole. The old object store "vorn_objects" is handled apart, into the
// data folder's objects folder.
constexpr std::string_view kDataFolders[] = {"instances", "versions", "addons",      "assets",
                                             "libraries", "jre",      "kelo_objects"};

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error) && !fs::is_directory(path, error);
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::uintmax_t size_or_zero(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A size that cannot be read counts as zero, that is, as an empty file.
    return error ? 0 : size;
}

// Component by component, so that "a/b/" and "a//b" name "a/b".
bool same_path(const fs::path& a, const fs::path& b) {
    auto next = [](fs::path::const_iterator it, fs::path::const_iterator end) {
        while (it != end && it->empty()) ++it;
        return it;
    };
    auto ia = next(a.begin(), a.end()), ib = next(b.begin(), b.end());
    while (ia != a.end() && ib != b.end()) {
        // Components are compared exactly, with no folding of "." or "..", so "a/./b" is not
        // "a/b".
        if (*ia != *ib) return false;
        ia = next(++ia, a.end());
        ib = next(++ib, b.end());
    }
    return ia == a.end() && ib == b.end();
}

std::optional<fs::path> join(const std::optional<fs::path>& base, std::string_view name) {
    // An absent base gives an absent path, so a location the system did not give drops out of
    // every list.
    if (!base) return std::nullopt;
    return *base / name;
}

// Copies one config file in by the rules of its name; false when a copy failed.
bool migrate_config_file(const fs::path& candidate, const fs::path& data, std::string_view name, bool& gave) {
    const fs::path source = candidate / name;
    const fs::path target = data / name;
    // A missing source, or a folder of that name, is nothing to copy and counts as success.
    if (!is_file(source)) return true;
    const bool store = name == "profiles.json" || name == "profiles.key";
    // Under the profile store's lock, as another start may be reading or saving the store; a
    // lock not had in time leaves the copy to the next start.
    const auto held = store ? FileLock::hold(DataLayout(data).profiles_lock()) : Result<FileLock>{FileLock{}};
    if (!held) {
        std::fprintf(stderr, "[MIGRATION] Failed to copy %s: %s\n", source.c_str(), held.error().c_str());
        return false;
    }
    // A non-store file already present always wins, so the first candidate that supplies it keeps
    // it. A store file is copied over only when the source has bytes and the target has none.
    if (path_exists(target)) {
        // A profile store or key is replaced only while the data folder's is empty.
        if (!store || size_or_zero(source) == 0 || size_or_zero(target) != 0) return true;
    }
    std::error_code error;
    // overwrite_existing is needed for the empty store file replaced above.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "[MIGRATION] Failed to copy %s: %s\n", source.c_str(), os_error_text(error).c_str());
        return false;
    }
    std::printf("[MIGRATION] Migrated config file: %.*s\n", static_cast<int>(name.size()), name.data());
    gave = true;
    return true;
}

// Copies one tree in; false when anything of it failed.
bool migrate_tree(const fs::path& source, const fs::path& target, std::uint64_t& placed) {
    placed = 0;
    if (!is_folder(source)) return true;
    auto copied = copy_dir_recursive(source, target);
    if (!copied) {
        std::fprintf(stderr, "[MIGRATION] Failed to copy %s: %s\n", source.c_str(), copied.error().c_str());
        return false;
    }
    placed = copied->placed;
    // A partial copy counts as a failure but still reports the files it placed.
    return copied->failed == 0;
}

}  // namespace

LegacyBases legacy_bases_of_this_process(const platform::Environment& environment) {
    LegacyBases bases;
    if (auto exe = platform::executable_path(); exe && exe->has_parent_path()) bases.exe_dir = exe->parent_path();
    std::error_code error;
    const fs::path cwd = fs::current_path(error);
    if (!error) bases.cwd = cwd;
    bases.roaming = platform::config_home(environment);
    bases.home = platform::home_dir(environment);
    return bases;
}

bool migrate_legacy_root(const fs::path& legacy, const fs::path& renamed) {
    bool moved = false;
    std::error_code error;
    // Renames only when the new name is free and the old one exists, so an existing new folder is
    // never overwritten. Returns true only when this call did the rename.
    if (!path_exists(renamed) && path_exists(legacy)) {
        fs::rename(legacy, renamed, error);
        moved = !error;
    }
    // Runs even when the root was renamed on an earlier start, so the object store inside still
    // gets renamed. A failure here is not reported.
    if (path_exists(renamed) && path_exists(renamed / "vorn_objects") && !path_exists(renamed / "kelo_objects"))
        fs::rename(renamed / "vorn_objects", renamed / "kelo_objects", error);
    return moved;
}

std::vector<FolderMove> migrate_legacy_roots(const LegacyBases& bases) {
    // The roaming folder's names carry no leading dot. The moves returned let migrate_legacy_data
    // find the renamed folders.
    const std::pair<std::optional<fs::path>, std::optional<fs::path>> pairs[] = {
        {join(bases.cwd, ".vorn"), join(bases.cwd, ".kelo")},
        {join(bases.exe_dir, ".vorn"), join(bases.exe_dir, ".kelo")},
        {join(bases.roaming, "vorn"), join(bases.roaming, "kelo")},
        {join(bases.home, ".vorn"), join(bases.home, ".kelo")},
    };
    std::vector<FolderMove> moved;
    for (const auto& [legacy, renamed] : pairs) {
        if (!legacy || !renamed) continue;
        if (migrate_legacy_root(*legacy, *renamed)) moved.push_back({*legacy, *renamed});
    }
    return moved;
}

void migrate_legacy_data(const fs::path& data, const LegacyBases& bases, const std::vector<FolderMove>& moved) {
    const DataLayout layout{data};
    // Once the marker exists, the whole migration is skipped on every later start.
    if (path_exists(layout.migration_marker())) return;
    std::error_code error;
    fs::create_directories(data, error);

    // The order sets precedence: an earlier location's config files are copied first, and later
    // locations find them already present.
    const std::optional<fs::path> listed[] = {
        join(bases.exe_dir, ".vorn"),
        join(bases.cwd, ".vorn"),
        join(bases.roaming, "vorn"),
        join(bases.roaming, "com.vorn-official.vorn-launcher"),
        join(bases.home, ".vorn"),
        bases.home ? std::optional<fs::path>(*bases.home / ".config" / "com.vorn-official.vorn-launcher")
                   : std::nullopt,
    };
    std::vector<fs::path> candidates;
    for (const auto& path : listed) {
        if (!path) continue;
        fs::path candidate = *path;
        for (const auto& move : moved) {
            // For example, if cwd/.vorn was renamed to cwd/.kelo and that is the data folder, the
            // candidate becomes the data folder and is skipped below.
            if (same_path(move.from, candidate)) candidate = move.to;
        }
        bool duplicate = false;
        // Duplicates are dropped so that a folder listed by two bases, as when the working folder
        // is the executable's, is copied only once.
        for (const auto& seen : candidates) duplicate = duplicate || same_path(seen, candidate);
        if (!duplicate) candidates.push_back(candidate);
    }

    bool complete = true;
    for (const auto& candidate : candidates) {
        if (!path_exists(candidate) || same_path(candidate, data)) continue;
        bool gave = false;
        // Using &= keeps going after a failure, so one bad file does not stop the rest from being
        // copied.
        for (std::string_view name : kConfigFiles) complete &= migrate_config_file(candidate, data, name, gave);
        for (std::string_view name : kDataFolders) {
            std::uint64_t placed = 0;
            complete &= migrate_tree(candidate / name, data / name, placed);
            if (placed > 0) {
                std::printf("[MIGRATION] Migrated directory %.*s (%llu files)\n", static_cast<int>(name.size()),
                            name.data(), static_cast<unsigned long long>(placed));
                gave = true;
            }
        }
        std::uint64_t placed = 0;
        complete &= migrate_tree(candidate / "vorn_objects", layout.objects(), placed);
        if (placed > 0) {
            std::printf("[MIGRATION] Migrated CAS cache vorn_objects -> kelo_objects (%llu files)\n",
                        static_cast<unsigned long long>(placed));
            gave = true;
        }
        // This is logged only when the candidate supplied at least one file or tree.
        if (gave) std::printf("[MIGRATION] Successfully migrated legacy data from %s\n", candidate.c_str());
    }
    std::fflush(stdout);
    if (!complete) return;
    std::ofstream marker(layout.migration_marker(), std::ios::binary | std::ios::trunc);
    marker << "migration_completed\n";
}

}  // namespace kelo::core
