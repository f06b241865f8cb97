/*
 * Assembles the version list the interface shows. get_versions reads the cached manifest and
 * refreshes it in the background, or fetches it directly, and turns it into entries. It then
 * collects local entries from the instance and version folders, asks for the filter switches, and
 * hands everything to arrange_version_list. The two list functions share the bases list, the game
 * versions that instances build on, so those versions are neither listed as local folders nor
 * marked present.
 */
#include "install/versions/game_version_list.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_map>

#include "core/data_layout.h"
#include "core/import_marker.h"
#include "install/versions/installed_versions.h"

namespace kelo::install {
namespace {

// A version folder whose name starts with one of these prefixes is taken as loader output and
// never listed as a local version.
constexpr std::string_view kLoaderFolderPrefixes[] = {"fabric-loader-", "quilt-loader-", "forge-", "neoforge-"};

bool is_loader_folder(std::string_view id) {
    return std::any_of(std::begin(kLoaderFolderPrefixes), std::end(kLoaderFolderPrefixes),
                       [&](std::string_view prefix) { return id.starts_with(prefix); });
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// False only for the types a switch governs, when that switch is off.
bool passes_filter(const std::string& type, const VersionFilters& filters) {
    if (type == "release") return filters.release;
    if (type == "snapshot") return filters.snapshot;
    if (type == "old_beta" || type == "old_alpha") return filters.legacy;
    return true;
}

std::string instance_name(const std::filesystem::path& data_dir, const std::string& id) {
    auto document = read_installed_version_json(data_dir, id);
    if (document && document->is_object()) {
        auto name = document->find("name");
        if (name != document->end() && name->is_string()) return name->get<std::string>();
    }
    // Falls back to the folder name when the document is missing, is not an object, or has no text
    // name.
    return id;
}

// A modpack still being installed there, or one a killed run left (removed at the next start).
bool is_unfinished_import(const core::DataLayout& layout, const std::string& id) {
    return core::is_staged_instance(layout.instance(id).root()) || core::has_import_marker(layout.instance(id), id);
}

}  // namespace

void describe_json(JsonRecord<GameVersionEntry>& record) {
    record.name("GameVersionEntry")
        .required("id", &GameVersionEntry::id)
        .required("type", &GameVersionEntry::type)
        .required("isLocal", &GameVersionEntry::isLocal)
        .optional("releaseTime", &GameVersionEntry::releaseTime)
        .optional("name", &GameVersionEntry::name);
}

std::vector<GameVersionEntry> manifest_entries(const MojangManifest& manifest) {
    std::vector<GameVersionEntry> entries;
    entries.reserve(manifest.versions.size());
    for (const auto& version : manifest.versions)
        entries.push_back({version.id, version.type, false, version.releaseTime, std::nullopt});
    return entries;
}

std::vector<GameVersionEntry> local_version_entries(const std::filesystem::path& data_dir,
                                                    const std::vector<std::string>& bases) {
    const core::DataLayout layout{data_dir};
    std::vector<GameVersionEntry> local;
    std::set<std::string> seen;
    for (auto& id : folder_names(layout.instances())) {
        if (is_unfinished_import(layout, id)) {
            seen.insert(id);  // nor its version folder
            continue;
        }
        auto name = instance_name(data_dir, id);
        seen.insert(id);
        local.push_back({std::move(id), "instance", true, std::nullopt, std::move(name)});
    }
    for (auto& id : folder_names(layout.versions())) {
        if (seen.contains(id) || is_loader_folder(id) || contains(bases, id)) continue;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link at the document still counts as
        // present. An error from the check reads as absent and skips the folder.
        if (!std::filesystem::exists(std::filesystem::symlink_status(layout.version_document(id), error))) continue;
        seen.insert(id);
        local.push_back({id, "local", true, std::nullopt, id});
    }
    return local;
}

std::vector<GameVersionEntry> arrange_version_list(std::vector<GameVersionEntry> manifest,
                                                   const std::vector<GameVersionEntry>& local,
                                                   const std::vector<std::string>& bases,
                                                   const VersionFilters& filters) {
    std::unordered_map<std::string, std::size_t> first_of;
    // Walking backwards leaves each id mapped to its first position. With a manifest listing 1.20
    // at index 3 and again at 7, first_of holds 3, and only that entry gets marked.
    for (std::size_t i = manifest.size(); i-- > 0;) first_of[manifest[i].id] = i;

    std::vector<GameVersionEntry> answer;
    for (const auto& entry : local) {
        if (auto found = first_of.find(entry.id); found != first_of.end()) {
            // A local entry with a manifest counterpart marks that counterpart instead of being
            // listed a second time.
            manifest[found->second].isLocal = true;
        } else {
            answer.push_back(entry);
        }
    }
    const std::set<std::string> base_set(bases.begin(), bases.end());
    // Runs after the marking, so a base wins over a match. An instance based on 1.20.1 leaves the
    // manifest's 1.20.1 unmarked, and it is then filtered like any absent version.
    for (auto& entry : manifest)
        if (base_set.contains(entry.id)) entry.isLocal = false;

    std::vector<GameVersionEntry> others;
    for (auto& entry : manifest) {
        // Present manifest entries bypass the filters, so a snapshot found in the data folder
        // stays listed even with the snapshot switch off.
        if (entry.isLocal) answer.push_back(std::move(entry));
        else if (passes_filter(entry.type, filters)) others.push_back(std::move(entry));
    }
    answer.insert(answer.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return answer;
}

Result<std::vector<GameVersionEntry>> get_versions(const VersionListSources& sources,
                                                   const std::function<Result<VersionFilters>()>& filters) {
    const auto cache_path = core::DataLayout(sources.data_dir).version_manifest();
    auto manifest = read_cached_manifest(cache_path);
    if (manifest) {
        // The lambda holds its own copies of client, address, path and time-out because nobody
        // waits for it. Its result is discarded, so this call answers from the manifest already
        // read and a fresher one shows up on a later call.
        if (sources.spawn && sources.client) {
            sources.spawn([client = *sources.client, url = sources.manifest_url, cache_path,
                           timeout = sources.refresh_timeout] {
                (void)fetch_version_manifest(client, url, cache_path, timeout);
            });
        }
    } else if (sources.client) {
        // With no readable cache and no client, the list is built from local entries alone.
        manifest = fetch_version_manifest(*sources.client, sources.manifest_url, cache_path, sources.direct_timeout);
    }
    auto entries = manifest ? manifest_entries(*manifest) : std::vector<GameVersionEntry>{};

    const auto bases = installed_game_versions(sources.data_dir);
    const auto local = local_version_entries(sources.data_dir, bases);
    // A failed read of the switches discards all the gathered entries and fails the whole call.
    auto switches = filters();
    if (!switches) return fail(switches.error());
    return arrange_version_list(std::move(entries), local, bases, *switches);
}

}  // namespace kelo::install
