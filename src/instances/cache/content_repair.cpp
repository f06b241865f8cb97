/*
 * Carries out the resources tab's disk jobs on top of the data layout. The repair walks each
 * folder under instances and takes that instance's manifest lock. It reads the content manifest as
 * raw JSON and drops entries whose files are gone, writing the document back only when something
 * changed. clear_object_cache and measure_storage size folders with dir_size, and the to_json
 * overloads turn the results into the camelCase objects that the commands answer.
 */
#include "instances/cache/content_repair.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "core/dir_size.h"
#include "instances/cache/object_cache.h"
#include "instances/content/content_manifest.h"
#include "instances/files/safe_join_entry.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

// safe_join_entry gives no path for a name that is absolute or leaves the folder, so such an entry
// reads as missing and is removed.
bool entry_file_present(const fs::path& instance_dir, const std::string& folder, const std::string& file_name) {
    auto file = safe_join_entry(instance_dir / folder, file_name);
    return file && path_exists(*file);
}

// The entries of one manifest document checked; true when one was removed.
bool repair_entries(const fs::path& instance_dir, Json& entries, RepairReport& report) {
    // Keys are collected up front so entries can be erased inside the loop without walking the
    // object that is being changed.
    std::vector<std::string> keys;
    for (auto it = entries.begin(); it != entries.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    bool changed = false;
    for (const auto& key : keys) {
        const Json& entry = entries[key];
        // An entry is skipped, neither counted nor removed, when it is not an object, lacks a
        // string kind or a non-empty string file_name, or has a kind outside the four folders.
        if (!entry.is_object()) continue;
        auto kind = entry.find("kind");
        auto file_name = entry.find("file_name");
        if (kind == entry.end() || !kind->is_string() || file_name == entry.end() || !file_name->is_string() ||
            file_name->get<std::string>().empty())
            continue;
        auto folder = content_kind_folder(kind->get<std::string>());
        if (!folder) continue;
        ++report.checked;
        if (entry_file_present(instance_dir, *folder, file_name->get<std::string>())) continue;
        entries.erase(key);
        ++report.repaired;
        changed = true;
    }
    return changed;
}

}  // namespace

Result<RepairReport> verify_content_manifests(const fs::path& data_dir) {
    RepairReport report;
    std::error_code error;
    fs::directory_iterator listing(core::DataLayout(data_dir).instances(), error);
    // A missing or unlistable instances folder gives an empty report rather than a failure.
    if (error) return report;
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error) break;
        const fs::path instance_dir = listing->path();
        const fs::path manifest = content_manifest_path(instance_dir);
        std::error_code looked;
        // An instance without a manifest is skipped before locking, so no .kelo folder is made for
        // it.
        if (fs::symlink_status(manifest, looked).type() == fs::file_type::not_found) continue;
        // If the lock cannot be had within the wait, the whole job fails. Unreadable or malformed
        // manifests are only skipped.
        KELO_TRY_ASSIGN(const auto manifest_lock, lock_content_manifest(instance_dir));
        auto text = read_whole_file(manifest, {.size_limit = kContentManifestLimit});
        if (!text || !is_valid_utf8(*text)) continue;
        auto document = parse_json(*text);
        if (!document || !document->is_object()) continue;
        auto entries = document->find("entries");
        if (entries == document->end() || !entries->is_object()) continue;
        if (!repair_entries(instance_dir, *entries, report)) continue;
        KELO_TRY(write_file_atomically(manifest, write_json_pretty(with_sorted_keys(*document))));
    }
    return report;
}

Result<std::uint64_t> clear_object_cache(const fs::path& data_dir) {
    const fs::path cache = object_cache_dir(data_dir);
    // Measured before the removal, so the answer is the size that was cleared.
    const std::uint64_t size = core::dir_size(cache);
    std::error_code error;
    // symlink_status lets a dangling link be seen; remove_all removes a link itself, not its
    // target.
    if (fs::exists(fs::symlink_status(cache, error))) {
        fs::remove_all(cache, error);
        if (error) return fail(os_error_text(error));
    }
    fs::create_directories(cache, error);
    if (error) return fail(os_error_text(error));
    return size;
}

StorageUsage measure_storage(const fs::path& data_dir) {
    StorageUsage usage;
    usage.app_directory = utf8_lossy(data_dir.string());
    usage.total_bytes = core::dir_size(data_dir);
    usage.instances_bytes = core::dir_size(core::DataLayout(data_dir).instances());
    usage.cache_bytes = core::dir_size(object_cache_dir(data_dir));
    return usage;
}

Json to_json(const RepairReport& report) {
    Json out = Json::object();
    out["checked"] = report.checked;
    out["repaired"] = report.repaired;
    return out;
}

Json to_json(const StorageUsage& usage) {
    Json out = Json::object();
    out["appDirectory"] = usage.app_directory;
    out["totalBytes"] = usage.total_bytes;
    out["instancesBytes"] = usage.instances_bytes;
    out["cacheBytes"] = usage.cache_bytes;
    return out;
}

}  // namespace kelo::instances
