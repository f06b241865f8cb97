/*
 * Sets up a launch's version state from its identifiers and the files already on disk.
 * resolve_version validates the identifiers, loads the version document and lets
 * set_loader_targets pick the loader folders. It then loads each enabled target's stored profiles,
 * so that install_version later finds what already serves. is_legacy_forge decides which Forge
 * installer layout applies.
 */
#include "install/versions/resolve_version.h"

#include <charconv>
#include <optional>

#include "base/decimal.h"
#include "core/data_layout.h"
#include "core/identifier.h"
#include "install/document_file.h"
#include "install/mc_version.h"

namespace kelo::install {
namespace {

// The document at `path` when it exists; null otherwise.
Result<Json> existing_document(const std::filesystem::path& path) {
    if (!path_exists(path)) return Json();
    return read_document(path);
}

}  // namespace

bool is_legacy_forge(std::string_view mc_version, std::string_view loader_version) {
    const McVersion version = parse_mc_version(mc_version);
    if (version.major != 1) return false;
    std::optional<std::uint32_t> build;
    // Keeps the last dot-separated part that parses as a number, so 14.23.5.2847 gives build 2847.
    // A trailing part that does not parse leaves the previous value in place.
    for (std::string_view rest = loader_version;;) {
        const auto dot = rest.find('.');
        if (auto value = parse_unsigned_decimal<std::uint32_t>(rest.substr(0, dot))) build = value;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    // For 1.12.2, loader 14.23.5.2848 gives false, while 14.23.5.2847 or a version with no number
    // gives true. Every 1.13 and later gives false.
    if (version.minor <= 11) return true;
    if (version.minor == 12 && version.patch <= 1) return true;
    return version.minor == 12 && version.patch == 2 && (!build || *build <= 2847);
}

Result<void> resolve_version(Launcher& l, std::string_view mc_version, std::string_view loader,
                             std::string_view loader_version) {
    KELO_TRY(core::validate_identifier(mc_version));
    if (!loader_version.empty()) KELO_TRY(core::validate_identifier(loader_version));

    l.mc_version = std::string(mc_version);
    l.loader_version = std::string(loader_version);
    // A missing document stays null so that install_version downloads it, while an unreadable one
    // fails the call.
    auto document = existing_document(core::DataLayout(l.root_dir).version_document(l.mc_version));
    if (!document) return fail(document.error());
    l.version_document = std::move(*document);
    set_loader_targets(l, loader);

    const auto load = [](Json& field, const std::filesystem::path& path) -> Result<void> {
        auto found = existing_document(path);
        if (!found) return fail(found.error());
        field = std::move(*found);
        return success();
    };
    for (const LoaderTarget* t : {&l.forge, &l.neoforge}) {
        if (!t->enabled) continue;
        KELO_TRY(load(l.loader_profile, t->dir / (t->id + ".json")));
        KELO_TRY(load(l.installer_profile, t->dir / "install_profile.json"));
    }
    for (const LoaderTarget* t : {&l.fabric, &l.quilt})
        if (t->enabled) KELO_TRY(load(l.loader_profile, t->dir / (t->id + ".json")));
    // Only the exact loader name forge can be legacy.
    l.forge_legacy = loader == "forge" && is_legacy_forge(mc_version, loader_version);
    return success();
}

}  // namespace kelo::install
