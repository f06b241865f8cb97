// The resources tab's jobs: dropping manifest entries whose files are gone, emptying the object
// cache, and measuring the data folder. Each walks the disk: run them off the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace kelo::instances {

struct RepairReport {
    std::uint64_t checked = 0;
    std::uint64_t repaired = 0;
};

struct StorageUsage {
    std::string app_directory;
    std::uint64_t total_bytes = 0;
    std::uint64_t instances_bytes = 0;
    std::uint64_t cache_bytes = 0;
};

// Every instance's manifest, its entries of the four kinds with a file name checked; an entry
// whose file is missing, or whose name is absolute or leaves its folder, is removed. A changed
// manifest is written back whole (other keys kept, keys sorted) through a temporary sibling;
// a failed write ends the job with its text.
Result<RepairReport> verify_content_manifests(const std::filesystem::path& data_dir);

// The size `kelo_objects` had; the folder is then removed and created empty.
Result<std::uint64_t> clear_object_cache(const std::filesystem::path& data_dir);

StorageUsage measure_storage(const std::filesystem::path& data_dir);

Json to_json(const RepairReport& report);
Json to_json(const StorageUsage& usage);

}  // namespace kelo::instances
