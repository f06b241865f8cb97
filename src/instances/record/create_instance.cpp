/*
 * Creates a new instance on disk and selects it. The command builds a request and a lookup that
 * asks the loader services for a version. create_instance_folders checks both ids, then reserves a
 * free id by creating versions/<id> with a call that fails if the folder is already there. It then
 * writes the version document, the mods folder, servers.dat, options.txt, instance.json and the
 * starting files, in that order. If it fails after the version folder has content, both folders of
 * the id are removed. create_instance then saves the new id as the selection under the settings
 * lock.
 */
#include "instances/record/create_instance.h"

#include <cerrno>
#include <system_error>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/os_error.h"
#include "base/safe_path.h"
#include "core/api_http_client.h"
#include "core/data_layout.h"
#include "core/identifier.h"
#include "core/instance_record_file.h"
#include "core/launcher_state.h"
#include "install/loaders/loader_versions.h"
#include "instances/game_files/options_txt.h"
#include "instances/game_files/servers_dat.h"
#include "instances/record/instance_info.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

// Any entry counts, even a plain file. An error while checking reads as free; the exclusive create
// that follows still decides.
bool taken_as_instance(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Creates versions/<candidate> for the first free candidate; an existing folder or file
// there means taken.
Result<std::string> reserve_free_id(const fs::path& data_dir, const std::string& id) {
    const core::DataLayout layout(data_dir);
    std::error_code error;
    fs::create_directories(layout.versions(), error);
    if (error) return fail(os_error_text(error));
    std::string candidate = id;
    // Candidates come from the original id each time: "pack", then "pack-2", then "pack-3", never
    // "pack-2-3".
    for (unsigned counter = 2;; ++counter) {
        // An id whose instances/<id> folder exists is skipped even when versions/<id> does not.
        if (!taken_as_instance(layout.instance(candidate).root())) {
            // A false return with no error, or a file_exists error, means another creation got
            // there first, and the loop moves on to the next candidate.
            if (fs::create_directory(layout.version_dir(candidate), error)) return candidate;
            if (error && error != std::errc::file_exists) return fail(os_error_text(error));
        }
        candidate = id + "-" + std::to_string(counter);
    }
}

Result<std::optional<std::string>> resolve_loader_version(const CreateInstanceRequest& request,
                                                          const std::string& loader, const LoaderLookup& lookup) {
    // Vanilla resolves to no version, so no loader members are written.
    if (loader == "vanilla") return std::optional<std::string>();
    const auto& asked = request.loaderVersion;
    // A version given explicitly is used as it is, without asking the lookup.
    if (asked && !asked->empty() && *asked != "latest") return asked;
    // The lookup is keyed by the loader and the base game version of the request.
    auto found = lookup(loader, request.baseVersion);
    if (!found) return fail(found.error());
    return std::optional<std::string>(std::move(*found));
}

Result<void> write_text(const fs::path& path, std::string_view bytes) { return write_file_atomically(path, bytes); }

// Unsafe names are skipped; a file that cannot be written does not stop the next one.
std::vector<std::string> write_starting_files(const fs::path& mods, const core::FileList& files) {
    std::vector<std::string> unwritten;
    for (const auto& file : files) {
        auto path = safe_join(mods, file.name);
        if (!path) continue;  // not a plain relative name
        std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        auto written = write_text(*path, bytes);
        // The failure is recorded as "<name>: <error>" and the loop goes on to the next file.
        if (!written) unwritten.push_back(file.name + ": " + written.error());
    }
    return unwritten;
}

std::string unwritten_files_text(const CreatedInstance& created) {
    // The files are joined by "; " after the id, in the order they were listed.
    std::string text = "Se creó la instancia " + created.id + ", pero no se pudieron escribir estos archivos: ";
    for (std::size_t i = 0; i < created.unwritten_files.size(); ++i) {
        if (i > 0) text += "; ";
        text += created.unwritten_files[i];
    }
    return text;
}

// Fills the folders of the id just reserved.
Result<CreatedInstance> fill_instance_folders(const fs::path& data_dir, const CreateInstanceRequest& request,
                                              const LoaderLookup& lookup, const std::string& id) {
    // An absent loader means fabric, so a version is looked up unless "vanilla" is asked for.
    const std::string loader = request.loader.value_or("fabric");
    auto loader_version = resolve_loader_version(request, loader, lookup);
    if (!loader_version) return fail(loader_version.error());

    InstanceInfo info;
    info.id = id;
    // The display name starts equal to the reserved id, which may carry a "-N" suffix.
    info.name = id;
    info.inheritsFrom = request.baseVersion;
    info.gameVersion = request.baseVersion;
    info.type = "custom";
    // The loader members are set only when a version was resolved, so vanilla records have none.
    if (*loader_version) {
        info.loader = loader;
        info.loaderVersion = **loader_version;
    }
    const std::string text = instance_info_text(info);
    // Checked before any write, so an oversize record leaves the reserved version folder empty.
    if (text.size() > core::kInstanceRecordLimit) return fail(std::string(core::kInstanceRecordTooLarge));

    const core::DataLayout layout(data_dir);
    // The version document is written first and instance.json last; the record text is the same in
    // both places.
    KELO_TRY(write_text(layout.version_document(id), text));
    const core::InstanceLayout instance = layout.instance(id);
    std::error_code error;
    fs::create_directories(instance.mods(), error);
    if (error) return fail(os_error_text(error));
    KELO_TRY(write_servers_dat(instance.root()));
    KELO_TRY(write_options_txt(instance.root()));
    KELO_TRY(write_text(instance.instance_json(), text));
    CreatedInstance created{id, {}};
    // Starting files that fail do not fail the creation; they are returned for the caller to
    // report.
    if (request.files) created.unwritten_files = write_starting_files(instance.mods(), *request.files);
    return created;
}

}  // namespace

Result<CreatedInstance> create_instance_folders(const fs::path& data_dir, const CreateInstanceRequest& request,
                                                const LoaderLookup& lookup) {
    // Both ids are checked before anything is created on disk.
    KELO_TRY(core::validate_identifier(request.id));
    KELO_TRY(core::validate_identifier(request.baseVersion));
    auto id = reserve_free_id(data_dir, request.id);
    if (!id) return fail(id.error());
    auto created = fill_instance_folders(data_dir, request, lookup, *id);
    const core::DataLayout layout(data_dir);
    std::error_code ignored;
    // `is_empty` gives false on error, so a folder that cannot be checked is left as it is.
    if (!created && !fs::is_empty(layout.version_dir(*id), ignored)) {
        // Left half written, the id would stay taken by an instance nothing lists. A failed
        // lookup wrote nothing and keeps its empty folder.
        fs::remove_all(layout.instance(*id).root(), ignored);
        fs::remove_all(layout.version_dir(*id), ignored);
    }
    return created;
}

Result<std::string> create_instance(core::AppState& state, const fs::path& data_dir,
                                    const CreateInstanceRequest& request, const LoaderLookup& lookup) {
    auto created = create_instance_folders(data_dir, request, lookup);
    if (!created) return fail(created.error());
    // The selection is changed and saved while the settings lock is held.
    auto saved = state.launcher_state.with([&](core::LauncherState& settings) -> Result<void> {
        settings.selectedVersionId = created->id;
        return core::save_launcher_state(settings, data_dir);
    });
    if (!saved) return fail(saved.error());
    // This runs after the save, so the instance exists and is selected even though an error is
    // returned.
    if (!created->unwritten_files.empty()) return fail(unwritten_files_text(*created));
    return std::move(created->id);
}

namespace {

Result<Json> create_instance_command(core::CommandCall& call, std::string id, std::string base_version,
                                     std::optional<std::string> loader, std::optional<std::string> loader_version,
                                     std::optional<core::FileList> files) {
    CreateInstanceRequest request{std::move(id), std::move(base_version), std::move(loader),
                                  std::move(loader_version), std::move(files)};
    const auto& endpoints = call.app.endpoints;
    // A new API client is made for each lookup, and its failure is returned as the lookup's
    // failure. The lambda holds `endpoints` by reference.
    auto lookup = [&endpoints](std::string_view loader, std::string_view mc_version) -> Result<std::string> {
        auto client = core::api_http_client();
        if (!client) return fail(client.error());
        return install::pick_loader_version({endpoints, *client}, loader, mc_version);
    };
    auto created = create_instance(call.state, call.app.data_dir, request, lookup);
    if (!created) return fail(created.error());
    return Json(*created);
}

}  // namespace

void add_create_instance_command(core::CommandTable& table) {
    // Spawned rather than inline, since a lookup may go to the network; the names map the call's
    // fields to the function's arguments in order.
    table.add(core::typed_command("create_instance", core::Run::spawned,
                                  {"id", "baseVersion", "loader", "loaderVersion", "files"},
                                  create_instance_command));
}

}  // namespace kelo::instances
