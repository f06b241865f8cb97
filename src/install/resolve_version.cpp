/*
 * Validates the identifiers, loads the base game version document and fills one target per loader,
 * each with its folder under versions. It then loads the profile documents of the enabled target.
 * A missing document reads as null JSON rather than as a failure. It also sets the legacy-Forge
 * flag from the game and loader versions.
 */
#include "install/resolve_version.h"

#include <charconv>
#include <optional>

#include "core/identifier.h"
#include "install/document_file.h"
#include "install/mc_version.h"

namespace kelo::install {
namespace {

LoaderTarget target(const std::filesystem::path& root, std::string id, bool enabled) {
    std::filesystem::path dir = root / "versions" / id;
    return {std::move(id), std::move(dir), enabled};
}

// An optional "+" and then decimal digits only, fitting 32 bits.
std::optional<std::uint32_t> read_build(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint32_t value = 0;
    // from_chars must consume the whole piece: "2847" reads, "2847-x" does not.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

// The document at `path` when it exists; null otherwise.
Result<Json> existing_document(const std::filesystem::path& path) {
    // Read errors from read_document still fail the caller.
    if (!path_exists(path)) return Json();
    return read_document(path);
}

}  // namespace

// Every target is filled, and only the one named by `loader` is enabled. With mc "1.20.1" and lv
// "47.2.0", the Forge id is "forge-1.20.1-47.2.0", and NeoForge uses only the loader version.
void fill_loader_targets(ResolvedVersion& v, const std::filesystem::path& root, std::string_view loader) {
    const std::string& mc = v.mc_version;
    const std::string& lv = v.loader_version;
    v.forge = target(root, "forge-" + mc + "-" + lv, loader == "forge");
    v.neoforge = target(root, "neoforge-" + lv, loader == "neoforge");
    v.fabric = target(root, "fabric-loader-" + mc + "-" + lv, loader == "fabric");
    v.quilt = target(root, "quilt-loader-" + lv, loader == "quilt");
}

bool is_legacy_forge(std::string_view mc_version, std::string_view loader_version) {
    const McVersion version = parse_mc_version(mc_version);
    // A game version such as "26.1", whose major is not 1, is never legacy.
    if (version.major != 1) return false;
    std::optional<std::uint32_t> build;
    for (std::string_view rest = loader_version;;) {
        const auto dot = rest.find('.');
        // The build is the last dot piece that reads as a number: "1.12.2-14.23.5.2847" gives
        // 2847, because "2-14" is skipped.
        if (auto value = read_build(rest.substr(0, dot))) build = value;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    // Game versions up to 1.12.1 are legacy. 1.12.2 is legacy when its build is at most 2847 or no
    // piece reads as a number.
    if (version.minor <= 11) return true;
    if (version.minor == 12 && version.patch <= 1) return true;
    return version.minor == 12 && version.patch == 2 && (!build || *build <= 2847);
}

Result<ResolvedVersion> resolve_version(const std::filesystem::path& root, std::string_view mc_version,
                                        std::string_view loader, std::string_view loader_version) {
    // Both identifiers are checked before they become path pieces; an empty loader version skips
    // the check.
    KELO_TRY(core::validate_identifier(mc_version));
    if (!loader_version.empty()) KELO_TRY(core::validate_identifier(loader_version));

    ResolvedVersion v;
    v.mc_version = std::string(mc_version);
    v.loader_version = std::string(loader_version);
    auto document = existing_document(root / "versions" / v.mc_version / (v.mc_version + ".json"));
    if (!document) return fail(document.error());
    v.version_document = std::move(*document);
    fill_loader_targets(v, root, loader);

    // The field is assigned only when the read succeeds.
    const auto load = [](Json& field, const std::filesystem::path& path) -> Result<void> {
        auto found = existing_document(path);
        if (!found) return fail(found.error());
        field = std::move(*found);
        return success();
    };
    // At most one target is enabled, because each is compared with a different name, so
    // loader_profile is written at most once.
    for (const LoaderTarget* t : {&v.forge, &v.neoforge}) {
        if (!t->enabled) continue;
        KELO_TRY(load(v.loader_profile, t->dir / (t->id + ".json")));
        KELO_TRY(load(v.installer_profile, t->dir / "install_profile.json"));
    }
    for (const LoaderTarget* t : {&v.fabric, &v.quilt})
        if (t->enabled) KELO_TRY(load(v.loader_profile, t->dir / (t->id + ".json")));
    // Only the Forge loader can be legacy.
    v.forge_legacy = loader == "forge" && is_legacy_forge(mc_version, loader_version);
    return v;
}

}  // namespace kelo::install
