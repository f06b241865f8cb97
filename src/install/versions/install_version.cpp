/*
 * Brings a launch's version folder up to date in a fixed order: the version document, then the
 * client jar, then the loader step. install_version_document prefers what is on disk; otherwise it
 * finds the version in the manifest and downloads its document, checked by SHA-1. install_client
 * reads that document back from disk for the client address, so it must run after it. The loader
 * step is skipped when the profiles already held by the launcher serve. Otherwise Forge and
 * NeoForge download an installer jar and unpack profiles from it, while Fabric and Quilt fetch a
 * profile from their meta service.
 */
#include "install/versions/install_version.h"

#include <system_error>

#include "archive/extract_zip_entry.h"
#include "base/json.h"
#include "base/json_access.h"
#include "base/os_error.h"
#include "core/data_layout.h"
#include "install/document_file.h"
#include "install/download_file.h"
#include "install/launcher_error.h"
#include "install/versions/version_manifest.h"
#include "net/fetch.h"

namespace kelo::install {
namespace {

// Documents are held to the limit of their read from the disk; an installer jar (some MiB) goes
// to a file.
constexpr net::BodyLimit kVersionDocumentBody{kDocumentLimit, "The version document"};
constexpr net::BodyLimit kLoaderProfileBody{kDocumentLimit, "The loader profile"};
// 256 shifted left by 20 is 268,435,456 bytes, that is 256 MiB.
constexpr net::BodyLimit kLoaderInstallerBody{std::uint64_t{256} << 20, "The loader installer"};

std::string text_or_empty(const Json* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The manifest entry of the version, or a failure naming what is missing.
Result<Json> manifest_entry(const Json& manifest, const std::string& mc_version) {
    const Json* versions = json_member(manifest, "versions");
    if (!versions || !versions->is_array()) return fail("The version manifest has no version list");
    for (const Json& entry : *versions) {
        const Json* id = json_member(entry, "id");
        // An entry without a text id fails the whole search at once instead of being skipped, even
        // when the wanted version comes later in the list.
        if (!id || !id->is_string()) return fail("The version manifest has an entry without an id");
        if (*id == mc_version) return entry;
    }
    return fail("Version " + mc_version + " is not in the version manifest");
}

Result<void> install_version_document(Launcher& l, const InstallServices& s, const std::filesystem::path& file) {
    if (path_exists(file)) {
        // A document already held by the launcher, such as one loaded by resolve_version, is kept
        // instead of rereading the file.
        if (!l.version_document.is_null()) return success();
        auto document = read_document(file);
        if (!document) return fail(document.error());
        l.version_document = std::move(*document);
        return success();
    }
    auto manifest =
        fetch_document(s.client.http, s.endpoints.url(net::Endpoint::manifest, "/mc/game/version_manifest_v2.json"),
                       kVersionManifestBody);
    if (!manifest) return fail(manifest.error());
    auto entry = manifest_entry(*manifest, l.mc_version);
    if (!entry) return fail(entry.error());
    const Json* url = json_member(*entry, "url");
    if (!url || !url->is_string()) return fail("The version manifest gives no address for " + l.mc_version);
    auto document = fetch_document(s.client.http, url->get<std::string>(), kVersionDocumentBody,
                                   text_or_empty(json_member(*entry, "sha1")));
    if (!document) return fail(document.error());
    // Written to disk before being kept in the launcher, because install_client reads the file
    // rather than the field.
    KELO_TRY(write_document(file, *document));
    l.version_document = std::move(*document);
    return success();
}

Result<void> install_client(const Launcher& l, const InstallServices& s, const std::filesystem::path& folder) {
    const std::filesystem::path jar = folder / (l.mc_version + ".jar");
    // An existing jar counts as installed, with no checksum check.
    if (path_exists(jar)) return success();
    // Reads the document from disk rather than from l.version_document, which is why
    // install_version_document must write it first.
    auto document = read_document(folder / (l.mc_version + ".json"));
    if (!document) return fail(document.error());
    const Json* downloads = json_member(*document, "downloads");
    const Json* client = downloads ? json_member(*downloads, "client") : nullptr;
    const Json* url = client ? json_member(*client, "url") : nullptr;
    if (!url || !url->is_string())
        return fail("The version document of " + l.mc_version + " gives no client address");
    return download_file(s.client, url->get<std::string>(), jar, text_or_empty(json_member(*client, "sha1")), 0);
}

Result<void> remove_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // remove_all reports no error for a folder that does not exist, so only real failures reach
    // this line.
    if (error) return fail(folder.string() + ": " + os_error_text(error));
    return success();
}

Result<void> remove_file(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) return fail(file.string() + ": " + os_error_text(error));
    return success();
}

Result<void> unpack_installer(Launcher& l, const LoaderTarget& t, const std::filesystem::path& installer) {
    // A legacy installer holds install_profile.json, with the version profile under versionInfo
    // and the universal jar's name under install.filePath. That jar is copied out as <id>.jar into
    // the target folder.
    if (l.forge.enabled && l.forge_legacy) {
        const std::filesystem::path profile_file = t.dir / "install_profile.json";
        KELO_TRY(archive::extract_zip_entry(installer, "install_profile.json", profile_file));
        auto profile = read_document(profile_file);
        if (!profile) return fail(profile.error());
        const Json* version_info = json_member(*profile, "versionInfo");
        l.loader_profile = version_info ? *version_info : Json();
        const Json* install = json_member(*profile, "install");
        const Json* file_path = install ? json_member(*install, "filePath") : nullptr;
        if (!file_path || !file_path->is_string()) return fail("The Forge installer profile names no universal jar");
        return archive::extract_zip_entry(installer, file_path->get<std::string>(), t.dir / (t.id + ".jar"));
    }
    // One file for every version: each downloaded installer brings its own.
    const std::filesystem::path client_data = l.root_dir / "data" / "client.lzma";
    // Cleared first so the file left afterwards holds this installer's data. remove reports no
    // error for a missing file, so a first install passes.
    KELO_TRY(remove_file(client_data));
    KELO_TRY(archive::extract_zip_entry(installer, "data/client.lzma", client_data));
    const std::filesystem::path profile_file = t.dir / (t.id + ".json");
    KELO_TRY(archive::extract_zip_entry(installer, "version.json", profile_file));
    auto profile = read_document(profile_file);
    if (!profile) return fail(profile.error());
    const std::filesystem::path installer_file = t.dir / "install_profile.json";
    KELO_TRY(archive::extract_zip_entry(installer, "install_profile.json", installer_file));
    auto installer_profile = read_document(installer_file);
    if (!installer_profile) return fail(installer_profile.error());
    // The launcher's profiles are replaced only after both documents have been read, so a failure
    // leaves the earlier ones in place.
    l.loader_profile = std::move(*profile);
    l.installer_profile = std::move(*installer_profile);
    return success();
}

Result<void> install_forge_like(Launcher& l, const InstallServices& s, const LoaderTarget& t) {
    // For Forge with game 1.20.1, loader 47.2.0 and target id forge-1.20.1-47.2.0, the address
    // ends net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar. NeoForge puts
    // only the loader version in the folder part.
    const std::string url = l.forge.enabled
                                ? s.repository(net::Endpoint::forge_maven) + "net/minecraftforge/forge/" +
                                      l.mc_version + "-" + l.loader_version + "/" + t.id + "-installer.jar"
                                : s.repository(net::Endpoint::neoforge_maven) + "net/neoforged/neoforge/" +
                                      l.loader_version + "/" + t.id + "-installer.jar";
    KELO_TRY(create_folders(t.dir));
    const std::filesystem::path installer = t.dir / (t.id + "-installer.jar");
    auto status = fetch_to_file(s.client.http, url, installer, kLoaderInstallerBody);
    if (!status) return fail(status.error());
    // A non-success answer wipes the whole game version folder, client jar included, and clears
    // the held version document, so the next run downloads everything again.
    if (*status < 200 || *status > 299) {
        KELO_TRY(remove_folder(core::DataLayout(l.root_dir).version_dir(l.mc_version)));
        l.version_document = Json();
        return Error(LauncherError("Failed to download installer jar"));
    }
    auto unpacked = unpack_installer(l, t, installer);
    // The installer is removed even when unpacking failed, and an unpack error is returned in
    // preference to a removal error.
    auto removed = remove_file(installer);
    if (!unpacked) return unpacked;
    return removed;
}

Result<void> install_profile(Launcher& l, const InstallServices& s, const LoaderTarget& t) {
    const bool fabric = l.fabric.enabled;
    // Fabric meta uses v2 and Quilt meta v3 with the same path shape, for example
    // /v2/versions/loader/1.20.1/0.15.0/profile/json.
    const std::string path = (fabric ? "/v2/versions/loader/" : "/v3/versions/loader/") + l.mc_version + "/" +
                             l.loader_version + "/profile/json";
    auto profile = fetch_document(
        s.client.http, s.endpoints.url(fabric ? net::Endpoint::fabric_meta : net::Endpoint::quilt_meta, path),
        kLoaderProfileBody);
    if (!profile) return fail(profile.error());
    KELO_TRY(create_folders(t.dir));
    // Saved as <id>.json in the target folder, the path resolve_version loads it from on a later
    // launch.
    KELO_TRY(write_document(t.dir / (t.id + ".json"), *profile));
    l.loader_profile = std::move(*profile);
    return success();
}

// The stored profile serves unless it belongs to another game version (one Quilt folder
// serves every game version of a loader version).
bool loader_step_done(const Launcher& l) {
    if (l.forge.enabled || l.neoforge.enabled) return l.loader_profile.is_object() && l.installer_profile.is_object();
    if (!l.loader_profile.is_object()) return false;
    if (!l.quilt.enabled) return true;
    const Json* inherits = json_member(l.loader_profile, "inheritsFrom");
    // A Quilt profile stored for 1.20.1 makes a 1.20.4 launch fetch the profile again.
    return inherits && *inherits == l.mc_version;
}

}  // namespace

Result<void> install_version(Launcher& l, const InstallServices& s) {
    const std::filesystem::path folder = core::DataLayout(l.root_dir).version_dir(l.mc_version);
    KELO_TRY(create_folders(folder));
    KELO_TRY(install_version_document(l, s, folder / (l.mc_version + ".json")));
    KELO_TRY(install_client(l, s, folder));
    // Checked only after the document and client steps, so a stored loader profile never skips the
    // version document or the jar.
    if (loader_step_done(l)) return success();
    // Targets are tried in this order, and only the first enabled one is installed.
    if (l.forge.enabled) return install_forge_like(l, s, l.forge);
    if (l.neoforge.enabled) return install_forge_like(l, s, l.neoforge);
    if (l.fabric.enabled) return install_profile(l, s, l.fabric);
    if (l.quilt.enabled) return install_profile(l, s, l.quilt);
    return success();
}

}  // namespace kelo::install
