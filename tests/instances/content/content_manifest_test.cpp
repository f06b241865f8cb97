/*
 * Tests how an instance's content manifest, .kelo/content.json, is loaded and saved, together with
 * the rules for file names, kinds, game versions, hex digests and the clock. A manifest that is
 * missing loads as empty and not damaged. A manifest that is unreadable loads as empty and flagged
 * damaged, and the next save first keeps its text aside in content.json.bad. A save writes sorted
 * keys with two-space indentation and keeps entries it does not understand.
 */
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "instances/content/content_manifest.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::read_file;
using kelo::test::write_file;

TEST(ContentManifest, DamagedFilesReadAsEmptyAndAreKeptAsideAtTheNextSave) {
    // Damaged inputs: a top level that is an array or null, entries that are not an object, text
    // that is not JSON, a duplicated key, trailing text, and bytes that are not valid UTF-8.
    const char* damaged[] = {"[]",
                             "null",
                             R"({"entries": []})",
                             "not json",
                             R"({"entries": {}, "entries": {}})",
                             R"({"entries": {}} x)",
                             "\xff\xfe"};
    for (const char* text : damaged) {
        kelo::test::TempDir dir;
        write_file(content_manifest_path(dir.path()), text);
        ContentManifest manifest = load_content_manifest(dir.path());
        EXPECT_TRUE(manifest.entries.empty()) << text;
        EXPECT_TRUE(manifest.damaged) << text;
        manifest.entries["mod:a.jar"] = Json{{"file_name", "a.jar"}};
        ASSERT_TRUE(save_content_manifest(dir.path(), manifest)) << text;
        // The .bad copy holds the damaged text byte for byte, and the saved manifest then reads
        // back cleanly with its one entry.
        EXPECT_EQ(read_file(dir / ".kelo/content.json.bad"), text);
        EXPECT_FALSE(load_content_manifest(dir.path()).damaged);
        EXPECT_EQ(load_content_manifest(dir.path()).entries.size(), 1u);
    }
}

TEST(ContentManifest, AMissingManifestIsEmptyAndNotDamaged) {
    kelo::test::TempDir dir;
    const ContentManifest manifest = load_content_manifest(dir.path());
    EXPECT_TRUE(manifest.entries.empty());
    EXPECT_FALSE(manifest.damaged);
    ASSERT_TRUE(save_content_manifest(dir.path(), manifest));
    // Saving an empty manifest writes an object whose only key is "entries", indented by two
    // spaces.
    EXPECT_EQ(read_file(content_manifest_path(dir.path())), "{\n  \"entries\": {}\n}");
    EXPECT_FALSE(fs::exists(dir / ".kelo/content.json.bad"));
    EXPECT_TRUE(kelo::test::temporary_files_below(dir.path()).empty());
}

TEST(ContentManifest, KeepsForeignValuesAndWritesSortedKeysWithoutOtherTopLevelKeys) {
    kelo::test::TempDir dir;
    write_file(content_manifest_path(dir.path()),
               R"({"other": 1, "entries": {"odd": 5, "mod:a.jar": {"size": 3, "file_name": "a.jar"}}})");
    const ContentManifest manifest = load_content_manifest(dir.path());
    ASSERT_FALSE(manifest.damaged);
    EXPECT_EQ(manifest.entries.at("odd"), Json(5));
    ASSERT_TRUE(save_content_manifest(dir.path(), manifest));
    // "odd" survives the round trip, "other" is dropped, and keys at every level come out sorted.
    EXPECT_EQ(read_file(content_manifest_path(dir.path())),
              "{\n  \"entries\": {\n    \"mod:a.jar\": {\n      \"file_name\": \"a.jar\",\n      \"size\": 3\n"
              "    },\n    \"odd\": 5\n  }\n}");
}

TEST(ContentRules, FileNamesKindsAndGameVersions) {
    // Refused names: empty, a leading dot, "..", and either kind of slash.
    for (const char* bad : {"", ".hidden.jar", "a..b.jar", "a/b.jar", "a\\b.jar", ".."}) {
        auto checked = validate_file_name(bad);
        ASSERT_FALSE(checked) << bad;
        EXPECT_EQ(checked.error(), "Nombre de archivo invalido");
    }
    // Spaces, non-ASCII letters and several single dots are accepted.
    for (const char* good : {"My Mod 0.5.jar", "módulo.jar", "a.b.c.zip"})
        EXPECT_TRUE(validate_file_name(good)) << good;

    const std::pair<const char*, const char*> kinds[] = {
        {"mod", "mods"}, {"resourcepack", "resourcepacks"}, {"shader", "shaderpacks"}, {"datapack", "datapacks"}};
    for (const auto& [kind, folder] : kinds) EXPECT_EQ(content_kind_folder(kind).value(), folder);
    for (const char* bad : {"Mod", "modpack", ""})
        EXPECT_EQ(content_kind_folder(bad).error(), std::string("Tipo de contenido no instalable: ") + bad);

    struct VersionCase {
        const char* document;
        std::optional<std::string> version;
        const char* loader;
    };
    // An empty string inheritsFrom yields "" with no fallback, while a non-string one falls back
    // to gameVersion. A string inheritsFrom wins over gameVersion. Having neither, or a non-object
    // document, yields no version. The loader is vanilla unless "loader" is a string.
    const VersionCase cases[] = {
        {R"({"inheritsFrom": "", "gameVersion": "1.20.1"})", "", "vanilla"},
        {R"({"inheritsFrom": 3, "gameVersion": "1.20.1", "loader": "fabric"})", "1.20.1", "fabric"},
        {R"({"inheritsFrom": "1.20.1", "gameVersion": "1.20.1-forge"})", "1.20.1", "vanilla"},
        {R"({"loader": 7})", std::nullopt, "vanilla"},
        {R"([1, 2])", std::nullopt, "vanilla"},
    };
    for (const auto& c : cases) {
        const Json document = parse_json(c.document).value();
        EXPECT_EQ(resolve_game_version(document), c.version) << c.document;
        EXPECT_EQ(instance_loader(document), c.loader) << c.document;
    }
}

TEST(ContentRules, HexAndClock) {
    std::array<std::uint8_t, 20> digest{};
    digest[0] = 10;
    digest[1] = 171;
    // Two lower-case hex digits per byte: 10 gives "0a", 171 gives "ab", and the 18 zero bytes
    // give 36 zeros.
    EXPECT_EQ(hex_lower(digest), "0aab" + std::string(36, '0'));
    // Only checks that the seconds since the Unix epoch are past a fixed bound.
    EXPECT_GT(unix_time_secs(), 1'700'000'000u);
}

}  // namespace
}  // namespace kelo::instances
