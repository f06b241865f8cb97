/*
 * Implements the Modrinth pack format as a PackFormat of plain functions over the parsed
 * modrinth.index.json. read_version picks the game and loader versions, override_prefixes names
 * the two override folders, and fetch_files downloads each listed file into the instance. Each
 * file's path is joined below the instance, checked against the import marker and the instance
 * record, and then downloaded with its SHA-1 and any read-back size bound.
 */
#include "instances/modpacks/modrinth_pack.h"

#include <optional>

#include "core/import_marker.h"
#include "instances/files/safe_join_entry.h"
#include "instances/modpacks/pack_entry_path.h"
#include "instances/modpacks/read_back_limit.h"
#include "instances/modpacks/verified_download.h"

namespace kelo::instances::modpacks {
namespace {

// Used whenever dependencies has no string member minecraft, including when that member holds a
// non-string value.
constexpr std::string_view kDefaultGameVersion = "1.21.4";

// Tried in this order; the first whose value is text wins.
struct LoaderKey {
    std::string_view dependency;
    std::string_view loader;
};
// NeoForge is tried before Forge, so a pack that lists both gets neoforge; a pack that lists none
// leaves the loader fields as a default PackVersion has them.
constexpr LoaderKey kLoaderKeys[] = {
    {"neoforge", "neoforge"}, {"forge", "forge"}, {"quilt-loader", "quilt"}, {"fabric-loader", "fabric"}};

// Returns null for a non-object, a missing key and a non-string value alike, so callers treat all
// three as absent.
const Json* text_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &*found : nullptr;
}

Result<PackVersion> read_version(const Json& index) {
    // This failure comes before anything is written and refuses the pack.
    if (!index.is_object()) return fail("El modpack no tiene dependencias");
    const auto dependencies = index.find("dependencies");
    if (dependencies == index.end() || !dependencies->is_object()) return fail("El modpack no tiene dependencias");
    PackVersion version;
    const Json* minecraft = text_member(*dependencies, "minecraft");
    version.game_version = minecraft ? minecraft->get<std::string>() : std::string(kDefaultGameVersion);
    for (const auto& key : kLoaderKeys) {
        if (const Json* loader = text_member(*dependencies, key.dependency)) {
            version.loader = std::string(key.loader);
            version.loader_version = loader->get<std::string>();
            break;
        }
    }
    // The name is optional; without it, version.name keeps its default value.
    if (const Json* name = text_member(index, "name")) version.name = name->get<std::string>();
    return version;
}

// The index is not consulted: every Modrinth pack gets both prefixes, extracted in this order.
std::vector<std::string> override_prefixes(const Json&) { return {"overrides/", "client-overrides/"}; }

// Only an explicit client value of "unsupported" skips a file; a missing env, a missing client
// member or any other value keeps it.
bool client_unsupported(const Json& file) {
    const auto env = file.find("env");
    if (env == file.end()) return false;
    const Json* client = text_member(*env, "client");
    return client && *client == "unsupported";
}

Result<void> fetch_files(const Json& index, const PackFiles& pack) {
    const auto files = index.find("files");
    if (files == index.end() || !files->is_array()) return success();
    for (const Json& file : *files) {
        // Checked before each file, so a cancel stops the loop between downloads as well as inside
        // one.
        KELO_TRY(check_cancel(pack.cancel));
        if (!file.is_object() || client_unsupported(file)) continue;
        const Json* path = text_member(file, "path");
        const auto downloads = file.find("downloads");
        // A malformed entry is skipped without failing the pack: no text path, no downloads array,
        // an empty one, or a first URL that is not text.
        if (!path || downloads == file.end() || !downloads->is_array() || downloads->empty() ||
            !downloads->front().is_string())
            continue;
        // A path that would leave the instance fails the whole pack, unlike a malformed entry.
        auto target = safe_join_file_entry(pack.instance_dir, path->get<std::string>());
        if (!target) return fail(target.error());
        KELO_TRY(core::refuse_import_marker(core::InstanceLayout(pack.instance_dir), *target,
                                            core::TextLanguage::spanish));
        // A listed file that would land on instance.json is skipped silently, so the launcher's
        // own record stays.
        if (is_instance_record(pack.instance_dir, *target)) continue;
        std::string sha1;
        if (const auto hashes = file.find("hashes"); hashes != file.end())
            if (const Json* given = text_member(*hashes, "sha1")) sha1 = given->get<std::string>();
        std::optional<SizeBound> bound;
        // Only files the launcher reads back whole get a bound, and their refusal text is built up
        // front from the path as listed.
        if (const auto limit = read_back_limit(pack.instance_dir, *target))
            bound = SizeBound{*limit, read_back_refusal(path->get<std::string>(), *limit)};
        // Only the first URL in downloads is used.
        KELO_TRY(download_verified_file(pack.downloads, downloads->front().get<std::string>(), *target, sha1,
                                        pack.cancel, bound ? &*bound : nullptr, pack.writes));
    }
    return success();
}

}  // namespace

const PackFormat& modrinth_format() {
    static const PackFormat format{"modrinth.index.json", read_version, override_prefixes, fetch_files};
    return format;
}

}  // namespace kelo::instances::modpacks
