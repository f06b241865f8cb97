/*
 * Installs one content file into an instance, and removes or lists what was installed.
 * install_content checks the identifier and kind, then reads instance.json for the game version
 * and loader. It asks the content service for matching versions and picks one. The download
 * streams into a temporary sibling of the target, is checked against the service's SHA-1, and is
 * committed before an entry is written to the manifest. The manifest lock is taken only after the
 * file is in place. remove_installed_content deletes the file and then its entry.
 * list_installed_content reads the manifest without taking the lock.
 */
#include "instances/content/install_content.h"

#include <cctype>
#include <system_error>
#include <utility>

#include "base/json_reader.h"
#include "base/made_folder.h"
#include "base/os_error.h"
#include "base/temporary_sibling.h"
#include "base/utf8.h"
#include "core/data_layout.h"
#include "core/http_client_factory.h"
#include "core/identifier.h"
#include "core/instance_record_file.h"
#include "instances/content/content_manifest.h"
#include "instances/content/content_service.h"
#include "net/file_answer.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

// Gives empty text both for a missing key and for a value that is not a string. Callers that must
// tell an empty name from an absent one use has_text_field as well.
std::string text_field(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

bool has_text_field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// Compares two hex digests with case folded letter by letter, so "AB12" matches "ab12"; digests of
// different lengths never match.
bool same_hex_ignoring_case(std::string_view expected, std::string_view actual) {
    if (expected.size() != actual.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(expected[i])) !=
            std::tolower(static_cast<unsigned char>(actual[i])))
            return false;
    return true;
}

Result<Json> read_instance_document(const fs::path& instance_dir) {
    auto text = core::read_instance_record_file(core::InstanceLayout(instance_dir).instance_json());
    // A record that cannot be read and one that is not valid UTF-8 fail with the same text; a JSON
    // parse failure passes the reader's own text.
    if (!text || !is_valid_utf8(*text)) return fail("La instancia no tiene instance.json");
    return parse_json(*text);
}

// Precondition: versions is a non-empty array, as install_content checks before calling, because
// front() is taken whenever no version is matched.
const Json& choose_version(const Json& versions, const std::optional<std::string>& version_id) {
    if (version_id && !version_id->empty())
        for (const auto& version : versions)
            if (version.is_object() && has_text_field(version, "id") &&
                version["id"].get<std::string>() == *version_id)
                return version;
    // An absent or empty version_id, or one that no version with a text id equals, falls back to
    // the first listed version rather than failing.
    return versions.front();
}

struct Downloaded {
    std::string sha1_hex;
    std::uint64_t size = 0;
};

// Streamed into `file`, never held whole.
Result<Downloaded> download_into(const std::string& url, TemporarySibling& file, std::uint64_t limit) {
    auto client = core::build_http_client();
    if (!client) return fail(client.error());
    net::HttpRequest request;
    request.url = url;
    // A body larger than the limit stops the transfer with an over-limit failure whose text is in
    // Spanish.
    request.body_limit = {limit, "El archivo descargado", net::LimitLanguage::spanish};
    const net::FileAnswer sent = net::send_to_file(*client, request, file);
    const auto& answer = sent.result;
    // Failures are checked in this order: no answer at all, a non-2xx status, a local write error,
    // the size limit, then any other cut transfer. The more specific cause therefore wins, e.g. a
    // 404 is reported as a status even if its body was also cut.
    if (!answer && answer.error_kind() == net::HttpErrorKind::request)
        return fail("No se pudo descargar el archivo: " + answer.error());
    if (const auto* arrived = answer.arrived(); arrived && (arrived->status < 200 || arrived->status > 299))
        return fail("La descarga respondio " + std::to_string(arrived->status));
    if (!sent.write_error.empty()) return fail(sent.write_error);
    if (!answer && answer.failure().over_limit) return fail(answer.error());
    if (!answer) return fail("Descarga interrumpida: " + answer.error());
    // The hash and size come from send_to_file, counted while the body streamed into the file.
    return Downloaded{sent.sha1_hex, sent.size};
}

}  // namespace

Result<Json> install_content(const fs::path& data_dir, const net::Endpoints& endpoints,
                             const InstallRequest& request) {
    // The identifier is checked before any path is built from it, so it cannot lead outside the
    // data folder's instance layout.
    KELO_TRY(core::validate_identifier(request.instance_id));
    auto folder = content_kind_folder(request.kind);
    if (!folder) return fail(folder.error());
    const fs::path instance_dir = core::DataLayout(data_dir).instance(request.instance_id).root();
    std::error_code error;
    if (!fs::is_directory(instance_dir, error)) return fail("La instancia seleccionada no existe");
    auto document = read_instance_document(instance_dir);
    if (!document) return fail(document.error());
    // A document with neither inheritsFrom nor gameVersion as text queries with an empty game
    // version, and an empty answer then names no version in its message.
    const std::string game_version = resolve_game_version(*document).value_or("");
    const std::string loader = instance_loader(*document);

    auto answer = fetch_content_versions(endpoints, request.provider, request.project_id, game_version, loader);
    if (!answer) return fail(answer.error());
    if (!answer->is_object() || !answer->contains("versions") || !(*answer)["versions"].is_array())
        return fail("La API no devolvio versiones");
    const Json& versions = (*answer)["versions"];
    if (versions.empty()) return fail("No hay versiones compatibles para Minecraft " + game_version);
    const Json& version = choose_version(versions, request.version_id);
    // A version that is not an object reads as one with no fields, so the missing download_url
    // below refuses it.
    const Json no_fields = Json::object();
    const Json& fields = version.is_object() ? version : no_fields;

    const std::string download_url = text_field(fields, "download_url");
    if (download_url.empty()) return fail("El proveedor no ofrece una URL de descarga directa para este archivo");
    const std::string file_name = text_field(fields, "file_name");
    // The file name comes from the service, so it is checked before being joined to the folder; an
    // absent name reads as empty and is refused.
    KELO_TRY(validate_file_name(file_name));
    // An absent or empty sha1 skips the hash check; the file is then committed on the download
    // alone.
    const std::string expected_sha1 = text_field(fields, "sha1");

    // The file is staged beside its target; a failed download leaves neither the file nor a
    // folder that was made for it.
    const fs::path target_dir = instance_dir / *folder;
    const fs::path target = target_dir / file_name;
    // If any later step fails, the folder is removed again when this call created it; keep() after
    // the commit ends that.
    auto made = MadeFolder::create(target_dir);
    if (!made) return fail(made.error());
    // The staged file is removed on any early return; only commit() puts it at the target,
    // replacing a file of the same name.
    auto staged = TemporarySibling::create(target);
    if (!staged) return fail(staged.error());
    auto body = download_into(download_url, *staged, request.file_limit);
    if (!body) return fail(body.error());
    const std::string& actual_sha1 = body->sha1_hex;
    if (!expected_sha1.empty() && !same_hex_ignoring_case(expected_sha1, actual_sha1))
        return fail("SHA-1 no coincide (esperado " + expected_sha1 + ", obtenido " + actual_sha1 + ")");
    KELO_TRY(staged->commit());
    made->keep();

    // Taken only after the file is committed, so a slow download never blocks other manifest
    // changes; the lock is held until the save returns.
    KELO_TRY_ASSIGN(const auto manifest_lock, lock_content_manifest(instance_dir));
    ContentManifest manifest = load_content_manifest(instance_dir);
    Json entry = Json::object();
    entry["file_name"] = file_name;
    entry["installed_at"] = unix_time_secs();
    entry["kind"] = request.kind;
    // A text name is kept even when it is empty; only a missing or non-text name falls back to the
    // file name.
    entry["name"] = has_text_field(fields, "name") ? text_field(fields, "name") : file_name;
    entry["project_id"] = request.project_id;
    entry["provider"] = request.provider;
    // The recorded hash is the one computed locally, not the service's text, so its letter case
    // can differ from expected_sha1.
    entry["sha1"] = actual_sha1;
    entry["size"] = body->size;
    entry["version_id"] = text_field(fields, "id");
    entry["version_number"] = text_field(fields, "version_number");
    // A second install with the same kind and file name overwrites the earlier entry; for example,
    // reinstalling under key "mods:foo.jar" replaces its record.
    manifest.entries[content_entry_key(request.kind, file_name)] = entry;
    KELO_TRY(save_content_manifest(instance_dir, manifest));

    Json result = Json::object();
    result["entry"] = std::move(entry);
    result["file_name"] = file_name;
    result["ok"] = true;
    result["path"] = target.string();
    return result;
}

// The file is deleted before the manifest lock is taken. A missing file is not an error. A
// symbolic link is removed itself, since symlink_status does not follow it.
Result<void> remove_installed_content(const fs::path& data_dir, const std::string& instance_id,
                                      const std::string& kind, const std::string& file_name) {
    KELO_TRY(core::validate_identifier(instance_id));
    KELO_TRY(validate_file_name(file_name));
    auto folder = content_kind_folder(kind);
    if (!folder) return fail(folder.error());
    const fs::path instance_dir = core::DataLayout(data_dir).instance(instance_id).root();
    const fs::path file = instance_dir / *folder / file_name;
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        fs::remove(file, error);
        if (error) return fail(os_error_text(error));
    }
    KELO_TRY_ASSIGN(const auto manifest_lock, lock_content_manifest(instance_dir));
    ContentManifest manifest = load_content_manifest(instance_dir);
    // Erasing an absent key changes nothing, but the manifest is still saved, which also sets
    // aside a damaged one.
    manifest.entries.erase(content_entry_key(kind, file_name));
    return save_content_manifest(instance_dir, manifest);
}

Result<Json> list_installed_content(const fs::path& data_dir, const std::string& instance_id) {
    KELO_TRY(core::validate_identifier(instance_id));
    // The instance folder is not checked to exist: a missing instance reads as an empty manifest
    // and gives an empty list.
    const ContentManifest manifest = load_content_manifest(core::DataLayout(data_dir).instance(instance_id).root());
    Json list = Json::array();
    // Entries are passed on exactly as they were read from the file, without being checked against
    // ContentEntry.
    for (const auto& [key, entry] : manifest.entries) list.push_back(entry);
    return list;
}

}  // namespace kelo::instances
