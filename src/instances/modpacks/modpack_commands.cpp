/*
 * Registers the modpack commands and runs their three routes into an instance: a catalogue pack
 * downloaded first, a whole archive sent in one call, and an archive uploaded in slices. Each
 * route hands the archive to install_modpack_file or install_modpack_archive, then calls
 * select_new_instance, which stores the new id as the selected one and saves the launcher state.
 * The download route streams into a staging file in the instances folder and checks the
 * catalogue's SHA-1 before installing. The four upload commands share one ModpackUploads registry
 * captured by each handler.
 */
#include "instances/modpacks/modpack_commands.h"

#include "base/made_folder.h"
#include "base/temporary_sibling.h"
#include "core/data_layout.h"
#include "core/launcher_state.h"
#include "instances/content/content_service.h"
#include "instances/modpacks/modpack_upload.h"
#include "instances/modpacks/verified_download.h"
#include "net/file_answer.h"
#include "net/http_client.h"
#include "net/status_text.h"

namespace kelo::instances::modpacks {
namespace {

// The download chosen from the catalogue's answer.
struct ChosenArchive {
    std::string url;
    std::string file_name;
    std::string sha1;  // empty: no check
};

// The answer must be an object whose "versions" is a non-empty array. The first entry is the
// default, and a non-empty `version_id` replaces it only when an entry's string "id" equals it.
// With versions [{id:"a"},{id:"b"}], "b" picks the second and "c" quietly falls back to the first.
Result<ChosenArchive> choose_archive(const Json& answer, const std::optional<std::string>& version_id) {
    const auto versions = answer.is_object() ? answer.find("versions") : answer.end();
    if (!answer.is_object() || versions == answer.end() || !versions->is_array())
        return fail("El proveedor no devolvió versiones");
    if (versions->empty()) return fail("No hay archivos disponibles para este modpack");
    const Json* chosen = &versions->front();
    if (version_id && !version_id->empty()) {
        for (const Json& version : *versions) {
            if (!version.is_object()) continue;
            const auto id = version.find("id");
            if (id != version.end() && id->is_string() && *id == *version_id) {
                chosen = &version;
                break;
            }
        }
    }
    // A missing or non-string field reads as absent. That is why a chosen entry without
    // "file_name" is named "modpack.mrpack", and one without "sha1" gets no check.
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        if (!chosen->is_object()) return std::nullopt;
        const auto found = chosen->find(key);
        if (found == chosen->end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const auto url = text("download_url");
    if (!url || url->empty()) return fail("El proveedor no ofrece descarga directa para este modpack");
    return ChosenArchive{*url, text("file_name").value_or("modpack.mrpack"), text("sha1").value_or("")};
}

// The staging file travels with the result, so it lasts until the caller drops it. The SHA-1 is
// taken as the body is written.
struct DownloadedArchive {
    TemporarySibling file;
    std::string sha1_hex;
};

// Streamed into a staging file beside the uploads' (swept at start when a killed run leaves
// one), never held whole; the file goes with the result. The instances folder must exist.
Result<DownloadedArchive> download_archive(const std::filesystem::path& data_dir, const std::string& url,
                                           std::uint64_t limit) {
    auto client = net::HttpClient::create(pack_request_settings());
    if (!client) return fail("No se pudo descargar el modpack: " + client.error());
    KELO_TRY_ASSIGN(TemporarySibling file,
                    TemporarySibling::create(core::DataLayout(data_dir).modpack_upload(), 0600));
    net::HttpRequest request;
    request.url = url;
    request.body_limit = {limit, "El archivo del modpack", net::LimitLanguage::spanish};
    const net::FileAnswer sent = net::send_to_file(*client, request, file);
    const auto& answer = sent.result;
    // The order of the checks sets which text the player sees. A request that could not be sent
    // comes first. An arrived 4xx or 5xx status comes next, even when the send also failed in
    // another way. Then comes a failure to write the file, and last any other error, such as the
    // body limit.
    if (!answer && answer.error_kind() == net::HttpErrorKind::request)
        return fail("No se pudo descargar el modpack: " + answer.error());
    if (const auto* arrived = answer.arrived(); arrived && arrived->status >= 400 && arrived->status <= 599)
        return fail(net::status_error_text(arrived->status, url));
    if (!sent.write_error.empty()) return fail(sent.write_error);
    if (!answer) return fail(answer.error());
    return DownloadedArchive{std::move(file), sent.sha1_hex};
}

// The id is saved as selected under the launcher state's lock. If saving fails, the call fails,
// although the instance is already kept by then.
Result<std::string> select_new_instance(core::AppState& state, const ModpackTarget& target, std::string id) {
    auto saved = state.launcher_state.with([&](core::LauncherState& settings) -> Result<void> {
        settings.selectedVersionId = id;
        return core::save_launcher_state(settings, target.data_dir);
    });
    if (!saved) return fail(saved.error());
    return id;
}

ModpackTarget target_of(const core::CommandCall& call) { return {call.app.data_dir, call.app.endpoints}; }

Result<Json> install_modpack_command(core::CommandCall& call, const std::string& provider,
                                     const std::string& project_id, const std::optional<std::string>& version_id) {
    const ModpackTarget target = target_of(call);
    // The catalogue is asked for the project's versions with both filters empty, so choose_archive
    // sees every version.
    const auto versions = [&](std::string_view provider, std::string_view project_id) {
        return fetch_content_versions(target.endpoints, provider, project_id, "", "");
    };
    auto id = install_modpack(call.state, target, versions, provider, project_id, version_id);
    if (!id) return fail(id.error());
    return Json(*id);
}

Result<Json> import_modpack_command(core::CommandCall& call, const std::string& file_name, core::Bytes bytes) {
    // The bytes are copied into the archive text, and the swap frees the original buffer, so the
    // archive is not held twice in memory during the install.
    std::string archive(bytes.begin(), bytes.end());
    core::Bytes().swap(bytes);
    auto id = import_modpack(call.state, target_of(call), file_name, std::move(archive));
    if (!id) return fail(id.error());
    return Json(*id);
}

// Every handler captures the same shared registry, so ids from start_modpack_upload are found by
// the other commands.
void add_upload_commands(core::CommandTable& table, std::shared_ptr<ModpackUploads> uploads) {
    table.add(core::typed_command(
        "start_modpack_upload", core::Run::spawned, {"fileName", "fileSize"},
        [uploads](core::CommandCall& call, std::string file_name, std::uint64_t file_size) -> Result<Json> {
            KELO_TRY_ASSIGN(std::string id, uploads->start(call.app.data_dir, std::move(file_name), file_size));
            return Json(std::move(id));
        }));
    // A larger slice is refused before it is read, and leaves the upload as it was.
    table.add(core::typed_command("append_modpack_upload", core::Run::spawned, {"uploadId", "offset", "chunk"},
                                  [uploads](core::CommandCall&, const std::string& id, std::uint64_t offset,
                                            core::Bytes chunk) -> Result<Json> {
                                      // The chunk's bytes are viewed as characters without a copy.
                                      // The count that append returns is the answer.
                                      const std::string_view slice(reinterpret_cast<const char*>(chunk.data()),
                                                                   chunk.size());
                                      KELO_TRY_ASSIGN(std::uint64_t received, uploads->append(id, offset, slice));
                                      return Json(received);
                                  })
                  .limit_bytes(kMaxUploadSlice, std::string(kSliceTooLarge)));
    table.add(core::typed_command("import_modpack_upload", core::Run::spawned, {"uploadId"},
                                  [uploads](core::CommandCall& call, const std::string& id) -> Result<Json> {
                                      // If finish fails, the command returns here before ended is
                                      // called.
                                      KELO_TRY_ASSIGN(StagedPack pack, uploads->finish(id));
                                      auto imported = import_staged_modpack(call.state, target_of(call), pack);
                                      // ended runs whether the import succeeded or failed, before
                                      // its result is looked at.
                                      uploads->ended(id);
                                      if (!imported) return fail(imported.error());
                                      return Json(std::move(*imported));
                                  }));
    // Also cancels the upload's import once it has begun.
    table.add(core::typed_command("cancel_modpack_upload", core::Run::spawned, {"uploadId"},
                                  [uploads](core::CommandCall&, const std::string& id) -> Result<Json> {
                                      // Cancelling answers null whatever the upload's state.
                                      uploads->cancel(id);
                                      return Json(nullptr);
                                  }));
}

}  // namespace

// The flow is to choose the version, make the instances folder if needed, download into staging,
// check the hash, install from the staging file, keep the folder and select the id. Each failure
// returns before the steps after it.
Result<std::string> install_modpack(core::AppState& state, const ModpackTarget& target,
                                    const CatalogueVersions& versions, std::string_view provider,
                                    std::string_view project_id, const std::optional<std::string>& version_id,
                                    std::uint64_t archive_limit) {
    auto answer = versions(provider, project_id);
    if (!answer) return fail(answer.error());
    auto chosen = choose_archive(*answer, version_id);
    if (!chosen) return fail(chosen.error());
    // A download that fails leaves no instances folder that was made for its staging file.
    auto instances = MadeFolder::create(core::DataLayout(target.data_dir).instances());
    if (!instances) return fail(instances.error());
    // This must come after the folder is made, because the staging file is created inside the
    // instances folder.
    auto archive = download_archive(target.data_dir, chosen->url, archive_limit);
    if (!archive) return fail(archive.error());
    // The catalogue's hash is checked as for any content file.
    if (!chosen->sha1.empty() && !sha1_matches(chosen->sha1, archive->sha1_hex))
        return fail("SHA-1 no coincide (esperado " + chosen->sha1 + ", obtenido " + archive->sha1_hex + ")");
    // The installer reads the staging file by path. The file is removed when `archive` goes out of
    // scope as this function returns.
    auto id = install_modpack_file(target, chosen->file_name, archive->file.path());
    if (!id) return fail(id.error());
    // Only a finished install keeps an instances folder this call created.
    instances->keep();
    return select_new_instance(state, target, std::move(*id));
}

Result<std::string> import_modpack(core::AppState& state, const ModpackTarget& target, std::string_view file_name,
                                   std::string archive) {
    // A whole archive sent in one call takes no cancel.
    auto id = install_modpack_archive(target, file_name, std::move(archive));
    if (!id) return fail(id.error());
    return select_new_instance(state, target, std::move(*id));
}

Result<std::string> import_staged_modpack(core::AppState& state, const ModpackTarget& target,
                                          const StagedPack& pack) {
    // The staged pack's cancel is passed along, so cancel_modpack_upload can also stop this
    // import.
    auto id = install_modpack_file(target, pack.file_name, pack.file.path(), pack.cancel.get());
    if (!id) return fail(id.error());
    return select_new_instance(state, target, std::move(*id));
}

void add_modpack_commands(core::CommandTable& table, std::shared_ptr<ModpackUploads> uploads) {
    table.add(core::typed_command("install_modpack", core::Run::spawned, {"provider", "projectId", "versionId"},
                                  install_modpack_command));
    table.add(
        core::typed_command("import_modpack", core::Run::spawned, {"fileName", "fileBytes"}, import_modpack_command));
    // Without a registry given, one is made on a steady clock that is static, so the clock lasts
    // as long as the program.
    if (!uploads) {
        static const runtime::SteadyClock steady;
        uploads = std::make_shared<ModpackUploads>(steady);
    }
    add_upload_commands(table, std::move(uploads));
}

}  // namespace kelo::instances::modpacks
