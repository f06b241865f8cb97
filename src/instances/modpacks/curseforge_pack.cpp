/*
 * Reads a CurseForge modpack. read_version takes the game version, loader and name from
 * manifest.json. override_prefixes names the folder whose entries are copied. fetch_files resolves
 * each required project file through the content service and downloads it into the instance's mods
 * folder. All three are bundled into one PackFormat by curseforge_format. The Json helpers return
 * null, or an empty string, for missing or mistyped members instead of failing.
 */
#include "instances/modpacks/curseforge_pack.h"

#include "base/json_reader.h"
#include "core/data_layout.h"
#include "instances/content/content_service.h"
#include "instances/files/safe_join_entry.h"
#include "instances/modpacks/pack_entry_path.h"
#include "instances/modpacks/verified_download.h"
#include "net/url_parts.h"

namespace kelo::instances::modpacks {
namespace {

// Used when the manifest has no `minecraft.version` string.
constexpr std::string_view kDefaultGameVersion = "1.21.4";

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

const Json* text_member(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? value : nullptr;
}

std::string text_or_empty(const Json& object, std::string_view key) {
    const Json* value = text_member(object, key);
    return value ? value->get<std::string>() : std::string();
}

// The primary loader, else the first one; none for an empty or missing list.
const Json* chosen_loader(const Json& minecraft) {
    const Json* loaders = member(minecraft, "modLoaders");
    if (!loaders || !loaders->is_array() || loaders->empty()) return nullptr;
    for (const Json& loader : *loaders) {
        const Json* primary = member(loader, "primary");
        if (primary && primary->is_boolean() && primary->get<bool>()) return &loader;
    }
    return &loaders->front();
}

// A loader id is split at its first dash: "forge-47.2.0" gives loader "forge" and version
// "47.2.0". An id with no dash leaves both empty. The name stays unset when the manifest has no
// string `name`, so later code can fall back to the id.
Result<PackVersion> read_version(const Json& manifest) {
    PackVersion version;
    const Json* minecraft = member(manifest, "minecraft");
    const Json* game = minecraft ? text_member(*minecraft, "version") : nullptr;
    version.game_version = game ? game->get<std::string>() : std::string(kDefaultGameVersion);
    const Json* loader = minecraft ? chosen_loader(*minecraft) : nullptr;
    if (const Json* id = loader ? text_member(*loader, "id") : nullptr) {
        const std::string text = id->get<std::string>();
        if (const auto dash = text.find('-'); dash != std::string::npos) {
            version.loader = text.substr(0, dash);
            version.loader_version = text.substr(dash + 1);
        }
    }
    if (const Json* name = text_member(manifest, "name")) version.name = name->get<std::string>();
    return version;
}

// Leading and trailing slashes are trimmed before one slash is appended: "/overrides/" gives the
// prefix "overrides/". A missing or non-string `overrides` member uses "overrides".
std::vector<std::string> override_prefixes(const Json& manifest) {
    const Json* folder = text_member(manifest, "overrides");
    std::string name = folder ? folder->get<std::string>() : "overrides";
    const auto first = name.find_first_not_of('/');
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of('/') - first + 1);
    return {name + "/"};
}

// A JSON integer above zero; text, fractions, exponents and negative numbers are none.
std::optional<std::uint64_t> positive_id(const Json& file, std::string_view key) {
    const Json* value = member(file, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    // Large unsigned values are read as unsigned, so a value above INT64_MAX is kept instead of
    // wrapping to a negative number.
    if (value->is_number_unsigned()) {
        const auto id = value->get<std::uint64_t>();
        return id > 0 ? std::optional(id) : std::nullopt;
    }
    const auto id = value->get<std::int64_t>();
    return id > 0 ? std::optional(static_cast<std::uint64_t>(id)) : std::nullopt;
}

struct ResolvedFile {
    std::string download_url;
    std::string file_name;
    std::string sha1;
};

// A request that is never sent gets the "No se pudo resolver" prefix. Any other status outside 2xx
// fails with the status and its reason. A body that parses but lacks a field gives an empty string
// for that field.
Result<ResolvedFile> resolve_file(const net::Endpoints& endpoints, std::uint64_t project_id, std::uint64_t file_id) {
    constexpr std::string_view kSendFailure = "No se pudo resolver el archivo de CurseForge: ";
    auto client = net::HttpClient::create(pack_request_settings());
    if (!client) return fail(std::string(kSendFailure) + client.error());
    auto answer =
        client->get(curseforge_resolve_url(endpoints, project_id, file_id), service::kCurseForgeFile.answer);
    if (!answer && answer.error_kind() == net::HttpErrorKind::request)
        return fail(std::string(kSendFailure) + answer.error());
    if (!answer) return fail(answer.error());
    if (answer->status < 200 || answer->status > 299)
        return fail("CurseForge respondió " + status_with_reason(answer->status) + " al resolver archivo");
    auto body = parse_json(answer->body);
    if (!body) return fail("error decoding response body: " + body.error());
    return ResolvedFile{text_or_empty(*body, "download_url"), text_or_empty(*body, "file_name"),
                        text_or_empty(*body, "sha1")};
}

Result<void> fetch_files(const Json& manifest, const PackFiles& pack) {
    const Json* files = member(manifest, "files");
    // A manifest without a `files` array installs no files and still succeeds.
    if (!files || !files->is_array()) return success();
    for (const Json& file : *files) {
        KELO_TRY(check_cancel(pack.cancel));
        const Json* required = member(file, "required");
        // Only an explicit `required: false` skips a file. A missing or non-boolean `required`
        // counts as required.
        if (required && required->is_boolean() && !required->get<bool>()) continue;
        const auto project_id = positive_id(file, "projectID");
        const auto file_id = positive_id(file, "fileID");
        // Files with a missing or non-positive id are skipped silently rather than failing the
        // import.
        if (!project_id || !file_id) continue;
        auto resolved = resolve_file(pack.endpoints, *project_id, *file_id);
        if (!resolved) return fail(resolved.error());
        if (resolved->download_url.empty())
            return fail("CurseForge no ofrece descarga directa para " + resolved->file_name);
        // When the service gives no file name, the name is taken from the last path segment of the
        // download address.
        const std::string name =
            resolved->file_name.empty() ? last_path_segment(resolved->download_url) : resolved->file_name;
        // The name comes from the service, so it is joined into the mods folder through
        // safe_join_file_entry. A name that escapes the folder fails the import.
        auto target = safe_join_file_entry(core::InstanceLayout(pack.instance_dir).mods(), name);
        if (!target) return fail(target.error());
        // Cancel is checked again after the resolve request, so a cancel that arrives during it
        // stops the import before the download starts.
        KELO_TRY(check_cancel(pack.cancel));
        KELO_TRY(download_verified_file(pack.downloads, resolved->download_url, *target, resolved->sha1, pack.cancel,
                                        nullptr, pack.writes));
    }
    return success();
}

}  // namespace

const PackFormat& curseforge_format() {
    // Built once, on first use, and shared by every caller.
    static const PackFormat format{"manifest.json", read_version, override_prefixes, fetch_files};
    return format;
}

std::string curseforge_resolve_url(const net::Endpoints& endpoints, std::uint64_t project_id, std::uint64_t file_id) {
    return content_service_url(endpoints, service::kCurseForgeFile,
                               {{"project_id", std::to_string(project_id)}, {"file_id", std::to_string(file_id)}});
}

// The path's final segment is kept raw, without percent-decoding: "/files/mod.jar" gives
// "mod.jar". An unparsable address, or one whose path ends in '/', gives "download".
std::string last_path_segment(std::string_view url) {
    const auto path = net::url_raw_path(url);
    if (!path) return "download";
    const auto slash = path->rfind('/');
    std::string last = slash == std::string::npos ? *path : path->substr(slash + 1);
    return last.empty() ? "download" : last;
}

}  // namespace kelo::instances::modpacks
