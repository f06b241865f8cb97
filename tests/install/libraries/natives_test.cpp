/*
 * Tests three things about native libraries. First, the native jar's file name for this host.
 * Second, which native jars still need downloading, judged against natives.json, the record of
 * files each coordinate unpacked. Third, unpacking a native jar into the natives folder.
 * Extraction writes only plain files that stay inside the folder. It leaves existing files alone
 * and returns each written or kept file with its SHA-1.
 */
#include <gtest/gtest.h>

#include "base/digest.h"
#include "base/json.h"
#include "install/document_file.h"
#include "install/libraries/native_libraries.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"
#include "support/two_way_zips.h"
#include "support/zip_builder.h"

namespace kelo::install {
namespace {

struct NameCase {
    std::string_view coordinate;
    std::string_view expected;
};

// The name is artifact-version-natives-nix.jar. In these cases the text "linux" in an artifact
// becomes "nix", and a fourth coordinate field is dropped.
TEST(NativeJarFileName, NamesTheJarForThisSystem) {
    const NameCase cases[] = {
        {"org.lwjgl.lwjgl:lwjgl-platform:2.9.4", "lwjgl-platform-2.9.4-natives-nix.jar"},
        {"net.java.jinput:jinput-platform:2.0.5", "jinput-platform-2.0.5-natives-nix.jar"},
        {"a:linuxlib:1", "nixlib-1-natives-nix.jar"},
        {"a:b:1:extra", "b-1-natives-nix.jar"},
    };
    for (const auto& c : cases) {
        auto name = native_jar_file_name(c.coordinate);
        ASSERT_TRUE(name) << c.coordinate;
        EXPECT_EQ(*name, c.expected);
    }
    // An unsafe coordinate yields an error instead of a name.
    EXPECT_FALSE(native_jar_file_name("a:..:1"));
    EXPECT_EQ(native_classifier(), "natives-linux");
}

TEST(NativeLibraryEntries, QueuesJarsNotYetUnpacked) {
    test::TempDir root;
    const auto natives = root / "natives";
    test::write_file(natives / "done.so", "x");
    // The record maps coordinates to unpacked files. done's file exists, gone's recorded file is
    // missing, and empty recorded nothing.
    const Json record = Json::parse(R"({
        "a:done:1":[{"hash":"h","path":")" +
                                    (natives / "done.so").string() + R"("}],
        "a:gone:1":[{"hash":"h","path":")" +
                                    (natives / "gone.so").string() + R"("}],
        "a:empty:1":[]})");
    ASSERT_TRUE(create_folders(natives));
    ASSERT_TRUE(write_sorted_document(natives / "natives.json", record));
    // Every built entry has a rule disallowing Linux, yet three are queued, so these rules do not
    // filter native entries.
    const auto lib = [](std::string name, std::string classifier) {
        return Json::parse(R"({"name":")" + name + R"(","downloads":{"classifiers":{")" + classifier +
                           R"(":{"url":"http://h/)" + name + R"(","sha1":"s"}}},
                           "rules":[{"action":"disallow","os":{"name":"linux"}}]})");
    };
    Json entries = Json::array({lib("a:done:1", "natives-linux"), lib("a:gone:1", "natives-linux"),
                                lib("a:empty:1", "natives-linux"), lib("a:new:1", "natives-linux"),
                                lib("a:mac:1", "natives-osx"), Json::parse(R"({"name":"a:plain:1"})")});
    // Trace: done is skipped because its recorded file exists. gone is queued because its file is
    // missing, empty because nothing was recorded, and new because it is absent from the record.
    // mac has no natives-linux classifier, and plain has no classifiers at all. Queued jobs take
    // url and sha1 from the classifier and land in the natives folder under native_jar_file_name.
    auto jobs = native_library_entries(entries, natives);
    ASSERT_THAT(jobs, IsOk());
    const std::vector<LibraryDownload> expected = {
        {"a:gone:1", "http://h/a:gone:1", "s", natives / "gone-1-natives-nix.jar"},
        {"a:empty:1", "http://h/a:empty:1", "s", natives / "empty-1-natives-nix.jar"},
        {"a:new:1", "http://h/a:new:1", "s", natives / "new-1-natives-nix.jar"},
    };
    EXPECT_EQ(*jobs, expected);
}

TEST(ExtractNativeJar, UnpacksOnlyPlainFilesInsideTheFolder) {
    test::TempDir root;
    const auto natives = root / "natives";
    test::write_file(natives / "kept.so", "already here");
    // The archive mixes wanted files with metadata, hash and git sidecars, traversal, absolute and
    // drive-letter names, a symlink and a clash with kept.so.
    test::ZipBuilder()
        .directory("META-INF/")
        .file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
        .file("liblwjgl.so", "native code")
        .file("liblwjgl.so.sha1", "hash")
        .file("liblwjgl.so.git", "git")
        .file("../x.so", "escape")
        .file("/abs.so", "absolute")
        .file("C:/drive.so", "drive")
        .directory("sub/")
        .file("sub/inner.so", "inner")
        .file("./dot.so", "dot")
        .file("kept.so", "new content")
        .symlink("link.so", "/etc/passwd")
        .write(root / "n.jar");
    auto files = extract_native_jar(root / "n.jar", natives);
    ASSERT_THAT(files, IsOk());
    // Results follow archive order. The "./" prefix is stripped from dot.so. kept.so is reported
    // with the hash of the content already on disk.
    const std::vector<NativeFile> expected = {
        {sha1_hex("native code"), (natives / "liblwjgl.so").string()},
        {sha1_hex("inner"), (natives / "sub/inner.so").string()},
        {sha1_hex("dot"), (natives / "dot.so").string()},
        {sha1_hex("already here"), (natives / "kept.so").string()},
    };
    EXPECT_EQ(*files, expected);
    // The existing file is not overwritten, and no temporary .tmp file is left behind.
    EXPECT_EQ(test::read_file(natives / "kept.so"), "already here");
    for (const char* absent : {"META-INF", "liblwjgl.so.sha1", "liblwjgl.so.git", "link.so", "liblwjgl.so.tmp"})
        EXPECT_FALSE(path_exists(natives / absent)) << absent;
    EXPECT_FALSE(path_exists(root / "x.so"));
    EXPECT_FALSE(path_exists("/abs.so"));
    // Directory entries still create their folders.
    EXPECT_TRUE(std::filesystem::is_directory(natives / "sub"));
}

TEST(ExtractNativeJar, FailsForAFileThatIsNoArchive) {
    test::TempDir root;
    test::write_file(root / "bad.jar", "not a zip");
    // Bytes that are not a zip archive make extraction fail.
    EXPECT_FALSE(extract_native_jar(root / "bad.jar", root / "natives"));
}

// Each archive from two_way_zips makes extraction fail. Neither its extra file nor its named third
// file may be written.
TEST(ExtractNativeJar, UnpacksNothingHiddenInAJarThatReadsTwoWays) {
    for (const auto& [label, bytes] :
         test::two_way_zips({{"liblwjgl.so", "native code"}}, {"libevil.so", "evil"}, "libgood.so")) {
        test::TempDir root;
        test::write_file(root / "n.jar", bytes);
        EXPECT_FALSE(extract_native_jar(root / "n.jar", root / "natives")) << label;
        EXPECT_FALSE(path_exists(root / "natives/libevil.so")) << label;
        EXPECT_FALSE(path_exists(root / "natives/libgood.so")) << label;
    }
    // Each labelled variant from tool_zips, with a directory entry, unpacks both files, the nested
    // one into its subfolder.
    for (const auto& [label, bytes] :
         test::tool_zips({{"liblwjgl.so", "native code"}, {"sub/", ""}, {"sub/a.so", "a"}})) {
        test::TempDir root;
        test::write_file(root / "n.jar", bytes);
        auto files = extract_native_jar(root / "n.jar", root / "natives");
        ASSERT_THAT(files, IsOk()) << label;
        EXPECT_EQ(files->size(), 2u) << label;
        EXPECT_EQ(test::read_file(root / "natives/sub/a.so"), "a") << label;
    }
}

}  // namespace
}  // namespace kelo::install
