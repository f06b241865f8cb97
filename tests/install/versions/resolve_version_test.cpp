/*
 * Tests for version resolution: is_legacy_forge picks the Forge installer format from the game and
 * loader versions, and resolve_version fills a Launcher with the ids and folders of every loader
 * target, enables the one matching the loader name, reads the version, loader and installer
 * documents found on disk, and refuses identifiers that are not plain names.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "install/versions/resolve_version.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

struct LegacyCase {
    std::string_view mc;
    std::string_view loader;
    bool legacy;
};

TEST(IsLegacyForge, PicksTheInstallerFormatByVersion) {
    // For 1.12.2 the cut is at loader 14.23.5.2847: that one and older are legacy, 2848 and later
    // are not; unparsable loader versions ("abc", "14.23.+2847") count as legacy, older game
    // versions are legacy and 1.13 onward is not.
    const LegacyCase cases[] = {
        {"1.12.2", "14.23.5.2847", true}, {"1.12.2", "14.23.5.2848", false}, {"1.12.2", "14.23.5.2860", false},
        {"1.12.2", "abc", true},          {"1.12.2", "14.23.+2847", true},   {"1.12.1", "14.22.1.9999", true},
        {"1.7.10", "10.13.4.1614", true}, {"1.13", "25.0.1", false},         {"1.20.1", "47.3.0", false},
        {"26.1", "1.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_legacy_forge(c.mc, c.loader), c.legacy) << c.mc << " " << c.loader;
}

struct TargetCase {
    std::string_view loader;
    bool forge, neoforge, fabric, quilt;
};

// All four targets are named whatever the loader; only an exact lowercase name enables one, so
// "vanilla" and "Forge" enable none.
TEST(ResolveVersion, NamesEveryLoaderTargetAndEnablesTheChosenOne) {
    test::TempDir root;
    const TargetCase cases[] = {
        {"forge", true, false, false, false},    {"neoforge", false, true, false, false},
        {"fabric", false, false, true, false},   {"quilt", false, false, false, true},
        {"vanilla", false, false, false, false}, {"Forge", false, false, false, false},
    };
    for (const auto& c : cases) {
        Launcher l(root.path(), "java");
        auto resolved = resolve_version(l, "1.20.1", c.loader, "0.16.10");
        ASSERT_THAT(resolved, IsOk());
        const Launcher* v = &l;
        // Only the forge and fabric ids carry the game version; neoforge and quilt ids are built
        // from the loader version alone.
        EXPECT_EQ(v->forge.id, "forge-1.20.1-0.16.10");
        EXPECT_EQ(v->neoforge.id, "neoforge-0.16.10");
        EXPECT_EQ(v->fabric.id, "fabric-loader-1.20.1-0.16.10");
        EXPECT_EQ(v->quilt.id, "quilt-loader-0.16.10");
        EXPECT_EQ(v->quilt.dir, root / "versions/quilt-loader-0.16.10");
        EXPECT_EQ(v->forge.enabled, c.forge) << c.loader;
        EXPECT_EQ(v->neoforge.enabled, c.neoforge) << c.loader;
        EXPECT_EQ(v->fabric.enabled, c.fabric) << c.loader;
        EXPECT_EQ(v->quilt.enabled, c.quilt) << c.loader;
        // With no files on disk the version document stays null, and forge_legacy stays false
        // since these versions are not legacy.
        EXPECT_TRUE(v->version_document.is_null());
        EXPECT_FALSE(v->forge_legacy);
    }
}

TEST(ResolveVersion, LoadsTheDocumentsOnDisk) {
    test::TempDir root;
    // Documents are read from versions/<mc>/<mc>.json, and from the loader folder as <id>.json and
    // install_profile.json.
    test::write_file(root / "versions/1.12.2/1.12.2.json", R"({"id":"1.12.2"})");
    test::write_file(root / "versions/forge-1.12.2-14.23.5.2847/forge-1.12.2-14.23.5.2847.json", R"({"p":1})");
    test::write_file(root / "versions/forge-1.12.2-14.23.5.2847/install_profile.json", R"({"i":2})");
    Launcher l(root.path(), "java");
    auto resolved = resolve_version(l, "1.12.2", "forge", "14.23.5.2847");
    ASSERT_THAT(resolved, IsOk());
    const Launcher* v = &l;
    EXPECT_EQ(v->version_document, Json::parse(R"({"id":"1.12.2"})"));
    EXPECT_EQ(v->loader_profile, Json::parse(R"({"p":1})"));
    EXPECT_EQ(v->installer_profile, Json::parse(R"({"i":2})"));
    EXPECT_TRUE(v->forge_legacy);

    // A broken version document makes the whole resolution fail on a new Launcher.
    test::write_file(root / "versions/1.12.2/1.12.2.json", "{broken");
    Launcher again(root.path(), "java");
    EXPECT_FALSE(resolve_version(again, "1.12.2", "forge", "14.23.5.2847"));
}

TEST(ResolveVersion, RefusesIdentifiersThatAreNoPlainNames) {
    test::TempDir root;
    for (const auto& [mc, lv] : std::vector<std::pair<std::string, std::string>>{
             {"..", ""}, {"1.20.1", ".."}, {"a/b", ""}, {"1.20.1", "x\\y"}, {"", ""}, {".", ""}}) {
        Launcher l(root.path(), "java");
        auto v = resolve_version(l, mc, "fabric", lv);
        ASSERT_FALSE(v) << mc << " " << lv;
        EXPECT_EQ(v.error(), "Invalid identifier");
    }
}

}  // namespace
}  // namespace kelo::install
