/*
 * Installs a version's assets. Older game versions first get their logging configuration, then the
 * asset index is fetched, then every listed object missing from the hash-named object store is
 * downloaded in parallel jobs. For the legacy index formats, each object is also copied into
 * resources under its name, through a temporary sibling. A marker written after the downloads
 * succeed lets later runs skip the step while both the marker and the index exist; any failure
 * returns before the marker.
 */
#include "install/assets/install_assets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_access.h"
#include "base/os_error.h"
#include "base/safe_path.h"
#include "base/temporary_sibling.h"
#include "core/data_layout.h"
#include "install/document_file.h"
#include "install/download_file.h"
#include "install/launcher_error.h"
#include "install/mc_version.h"
#include "install/progress_stage.h"
#include "net/download_job.h"

namespace kelo::install {
namespace {

std::string text_or_empty(const Json& object, std::string_view key) {
    const std::string* value = json_text_member(object, key);
    return value ? *value : std::string();
}

// Accepts exactly 40 hex digits of either case, the length of a SHA-1; anything else, an empty
// text included, fails the listing before it can become part of a path.
bool is_hex_hash(std::string_view hash) {
    return hash.size() == 40 && std::all_of(hash.begin(), hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// A missing, negative, fractional or non-numeric size counts as 0, so such an entry adds nothing
// to the progress total.
std::uint64_t size_of(const Json& entry) {
    const Json* size = json_member(entry, "size");
    if (!size) return 0;
    if (size->is_number_unsigned()) return size->get<std::uint64_t>();
    if (size->is_number_integer() && size->get<std::int64_t>() >= 0) return size->get<std::uint64_t>();
    return 0;
}

// Copies through a temporary sibling, so a copy cut short never stands under the name.
Result<void> copy_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            StaleSiblings& stale) {
    KELO_TRY(create_folders(to.parent_path()));
    if (auto copied = copy_file_atomically(from, to, &stale); !copied)
        return fail(to.string() + ": " + copied.error());
    return success();
}

// One index entry. object is its place in the store, objects/<first two hash characters>/<hash>;
// resource is set only for legacy indexes.
struct AssetObject {
    std::string name;
    std::string hash;
    std::uint64_t size = 0;
    std::filesystem::path object;
    std::optional<std::filesystem::path> resource;
};

// The index's objects in ascending byte order of their names, refused when unsafe.
Result<std::vector<AssetObject>> index_objects(const Json& index, const std::filesystem::path& objects_dir,
                                               const std::optional<std::filesystem::path>& resources_dir) {
    std::vector<AssetObject> list;
    const Json* objects = json_member(index, "objects");
    if (!objects || !objects->is_object()) return list;
    for (const auto& [name, entry] : objects->items()) {
        const std::string* hash = json_text_member(entry, "hash");
        // One bad entry fails the whole listing and names that entry.
        if (!hash || !is_hex_hash(*hash)) return fail("Unsafe asset object: " + name);
        AssetObject object{name, *hash, size_of(entry), objects_dir / hash->substr(0, 2) / *hash, std::nullopt};
        if (resources_dir) {
            // A name that safe_join refuses fails the listing as unsafe.
            auto resource = safe_join(*resources_dir, name);
            if (!resource) return fail("Unsafe asset object: " + name);
            object.resource = std::move(*resource);
        }
        list.push_back(std::move(object));
    }
    // Sorting by name fixes the order of the queue, and so of the jobs and their progress
    // messages, whatever order the index yields.
    std::sort(list.begin(), list.end(), [](const AssetObject& a, const AssetObject& b) { return a.name < b.name; });
    return list;
}

// Creates all 256 two-character lower-case hex folders up front, because each download needs its
// target folder to exist; errors here are ignored.
void create_object_folders(const std::filesystem::path& objects_dir) {
    static constexpr char digits[] = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
        // e.g. byte 171 takes digits[10] and digits[11], giving the folder "ab".
        const char name[] = {digits[byte >> 4], digits[byte & 15], '\0'};
        std::error_code ignored;
        std::filesystem::create_directories(objects_dir / name, ignored);
    }
}

}  // namespace

std::string asset_index_id(const Json& version_document) {
    const std::string* id = json_text_member(version_document, "assets");
    // A document without a text "assets" falls back to the legacy index id.
    return id ? *id : "legacy";
}

Result<void> install_log_config(Launcher& l, const InstallServices& s) {
    const Json* logging = json_member(l.version_document, "logging");
    const Json* client = logging ? json_member(*logging, "client") : nullptr;
    if (!client || !client->is_object()) return success();
    const McVersion version = parse_mc_version(l.mc_version);
    // Only versions below 1.18.1 take the configuration: e.g. minor 17 and 1.18.0 go on, while
    // 1.18.1 and 1.19 return here.
    if (!(version.minor < 18 || (version.minor == 18 && version.patch == 0))) return success();

    const Json* file = json_member(*client, "file");
    const std::string* id = file ? json_text_member(*file, "id") : nullptr;
    const std::string* url = file ? json_text_member(*file, "url") : nullptr;
    const std::string* argument = json_text_member(*client, "argument");
    if (!id || !url || !argument) return fail("The version document's logging configuration is incomplete");
    if (!is_safe_path_segment(*id)) return fail("Unsafe logging configuration name: " + *id);

    const std::filesystem::path folder = core::DataLayout(l.root_dir).assets() / "log_configs";
    const std::filesystem::path path = folder / *id;
    // An existing file is reused without a hash check; only a missing one is downloaded, checked
    // against the document's sha1 if it has one, with no retries.
    if (!path_exists(path)) {
        KELO_TRY(create_folders(folder));
        KELO_TRY(download_file(s.client, *url, path, text_or_empty(*file, "sha1"), 0));
    }
    std::string jvm_arg = *argument;
    const std::string placeholder = "${path}";
    // Replaces every ${path} and moves past each inserted path, so a path that itself contains
    // ${path} is not expanded again.
    for (auto at = jvm_arg.find(placeholder); at != std::string::npos; at = jvm_arg.find(placeholder, at))
        jvm_arg.replace(at, placeholder.size(), path.string()), at += path.string().size();
    l.jvm_args.push_back(std::move(jvm_arg));
    // The no-lookups property goes only to 1.17.x and 1.18.0, after the configuration argument.
    if (version.minor == 17 || (version.minor == 18 && version.patch == 0))
        l.jvm_args.push_back("-Dlog4j2.formatMsgNoLookups=true");
    return success();
}

Result<void> install_assets(Launcher& l, const InstallServices& s) {
    if (l.version_document.is_null())
        return Error(LauncherError("Please install a version before installing assets"));
    KELO_TRY(install_log_config(l, s));

    const std::string id = asset_index_id(l.version_document);
    if (!is_safe_path_segment(id)) return fail("Unsafe asset index id: " + id);
    const std::filesystem::path assets = core::DataLayout(l.root_dir).assets();
    const std::filesystem::path indexes = assets / "indexes";
    const std::filesystem::path objects_dir = assets / "objects";
    const std::filesystem::path marker = indexes / (id + ".installed");
    const std::filesystem::path index_file = indexes / (id + ".json");
    // The marker and the index must both exist; a deleted index brings back the full check.
    if (path_exists(marker) && path_exists(index_file)) return success();

    set_progress_stage(l, "checking_assets", 0);
    KELO_TRY(create_folders(indexes));
    KELO_TRY(create_folders(objects_dir));
    if (!path_exists(index_file)) {
        const Json* asset_index = json_member(l.version_document, "assetIndex");
        const std::string* url = asset_index ? json_text_member(*asset_index, "url") : nullptr;
        // Without a url nothing is downloaded, and the read below then fails on the missing file.
        if (url) KELO_TRY(download_file(s.client, *url, index_file, text_or_empty(*asset_index, "sha1"), 0));
    }
    auto index = read_document(index_file);
    if (!index) return fail(index.error());

    // Only these two ids also copy each object into <root>/resources under its name.
    const bool legacy = id == "legacy" || id == "pre-1.6";
    const std::optional<std::filesystem::path> resources_dir =
        legacy ? std::optional(l.root_dir / "resources") : std::nullopt;
    auto listed = index_objects(*index, objects_dir, resources_dir);
    if (!listed) return fail(listed.error());

    // The resource copies of the step read each folder once for leftovers of killed copies:
    // first here, then on the engine's thread.
    auto stale = std::make_shared<StaleSiblings>();
    std::vector<AssetObject> queued;
    std::uint64_t total = 0;
    // Objects already in the store add nothing to the total; e.g. two missing objects of 100 and
    // 250 bytes give a total of 350.
    for (auto& object : *listed) {
        if (path_exists(object.object)) {
            // A copy lost to an interrupted run is made again.
            if (object.resource && !path_exists(*object.resource))
                KELO_TRY(copy_replacing(object.object, *object.resource, *stale));
            continue;
        }
        total += object.size;
        queued.push_back(std::move(object));
    }

    if (!queued.empty()) {
        set_progress_stage(l, "downloading_assets", total);
        create_object_folders(objects_dir);
        std::vector<net::DownloadJob> jobs;
        jobs.reserve(queued.size());
        for (const auto& object : queued)
            jobs.push_back(
                {s.endpoints.url(net::Endpoint::resources, "/" + object.hash.substr(0, 2) + "/" + object.hash),
                 object.object, object.hash, 3});
        // The queue moves into shared, read-only storage because on_done indexes it by job
        // position; the positions match because the jobs were built in the same order.
        auto shared = std::make_shared<const std::vector<AssetObject>>(std::move(queued));
        auto downloaded = std::make_shared<std::atomic<std::uint64_t>>(0);
        // As for the libraries: progress only while this step waits.
        auto progress = std::make_shared<runtime::BroadcastSender<StageProgress>>(l.progress_sender);
        // Each completion adds its object's size atomically, so current is a running byte count
        // whatever order the jobs finish in. The weak pointer ends the messages once this step
        // stops waiting and its sender is destroyed.
        auto on_done = [shared, downloaded, total, stale,
                        weak = std::weak_ptr(progress)](std::size_t index) -> Result<void> {
            const AssetObject& object = (*shared)[index];
            const std::uint64_t current = *downloaded += object.size;
            if (auto live = weak.lock()) live->send(StageProgress{"downloading_assets", object.name, total, current});
            // The resource copy follows the object's arrival, and its failure is returned from the
            // callback.
            if (object.resource) return copy_replacing(object.object, *object.resource, *stale);
            return success();
        };
        // A failed wait returns here, before the marker is written.
        KELO_TRY(s.client.downloads.start(std::move(jobs), std::move(on_done)).wait());
    }
    (void)write_file_atomically(marker, "1");
    return success();
}

}  // namespace kelo::install
