/*
 * Extracts zip and tar.gz archives built in memory into temporary folders, then checks what lands
 * on disk: contents, permission bits, symbolic and hard links, and files or links already there.
 * It also checks that entries or links which would escape the target are refused. Each test opens
 * its archive with ArchiveReader::open_memory, runs extract_archive once, then checks both the
 * returned result and the disk. mode_of and tree inspect the disk without following links.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/extract.h"
#include "support/result_matchers.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::archive {
namespace {

namespace fs = std::filesystem;
using test::TarGzBuilder;
using test::ZipBuilder;
using test::ZipMethod;
using ::testing::HasSubstr;

std::uint32_t mode_of(const fs::path& path) {
    struct stat st {};
    // lstat reports the link itself, not its target. The all-ones value can never equal a mode
    // masked to 07777, so a missing path fails the comparison.
    if (::lstat(path.c_str(), &st) != 0) return 0xffffffffu;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return st.st_mode & 07777;
}

// Every path below `dir`, relative to it, sorted.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // Errors end the walk quietly, so a missing dir yields an empty list. Directory links are
    // listed but not entered. Sorting makes the list comparable with a literal vector.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.push_back(it->path().lexically_relative(dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ExtractArchive, UnpacksFoldersFilesLinksAndModes) {
    const std::string zip = ZipBuilder()
                                .directory("jre/", 0755u)
                                .directory("jre/bin/", 0750u)
                                .file("jre/bin/java", "#!/bin/sh\n", ZipMethod::deflate, 0755u)
                                .file("jre/lib/secret.key", "k", ZipMethod::stored, 0600u)
                                .file("jre/release", "JAVA_VERSION=\"17\"", ZipMethod::xz, 0644u)
                                .file("jre/notes.txt", "made on windows")
                                .symlink("jre/bin/java-link", "java")
                                .symlink("jre/lib/up", "../release")
                                .bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    test::TempDir dir;
    auto done = extract_archive(*reader, dir / "home");
    ASSERT_THAT(done, IsOk());
    const fs::path home = dir / "home";
    EXPECT_EQ(test::read_file(home / "jre/bin/java"), "#!/bin/sh\n");
    EXPECT_EQ(test::read_file(home / "jre/release"), "JAVA_VERSION=\"17\"");
    EXPECT_EQ(mode_of(home / "jre/bin/java"), 0755u);
    EXPECT_EQ(mode_of(home / "jre/lib/secret.key"), 0600u);
    EXPECT_EQ(mode_of(home / "jre/release"), 0644u);
    // The folder's 0750 must still hold after its files are written into it.
    EXPECT_EQ(mode_of(home / "jre/bin"), 0750u);
    EXPECT_TRUE(fs::is_regular_file(home / "jre/notes.txt"));
    EXPECT_EQ(fs::read_symlink(home / "jre/bin/java-link"), "java");
    // Reading through up, a link to ../release placed in jre/lib, reaches jre/release.
    EXPECT_EQ(test::read_file(home / "jre/lib/up"), "JAVA_VERSION=\"17\"");
}

TEST(ExtractArchive, UnpacksTarGzWithLinksAndModes) {
    // java-copy is a hard link to an earlier entry, and current links to the bin folder; reading
    // jdk/current/java goes through that folder link.
    const std::string tgz = TarGzBuilder()
                                .directory("jdk/", 0755)
                                .file("jdk/bin/java", "elf", 0755)
                                .file("jdk/conf/net.properties", "p", 0644)
                                .hardlink("jdk/bin/java-copy", "jdk/bin/java")
                                .symlink("jdk/current", "bin")
                                .bytes();
    auto reader = ArchiveReader::open_memory(tgz);
    ASSERT_THAT(reader, IsOk());
    test::TempDir dir;
    auto done = extract_archive(*reader, dir.path());
    ASSERT_THAT(done, IsOk());
    EXPECT_EQ(mode_of(dir / "jdk/bin/java"), 0755u);
    EXPECT_EQ(mode_of(dir / "jdk/conf/net.properties"), 0644u);
    EXPECT_EQ(test::read_file(dir / "jdk/bin/java-copy"), "elf");
    EXPECT_EQ(test::read_file(dir / "jdk/current/java"), "elf");
}

struct RefusalCase {
    const char* label;
    std::string archive;
    const char* reason;
};

TEST(ExtractArchive, RefusesEntriesThatWouldLandOutsideAndWritesNothing) {
    // Copies the builder and returns its bytes.
    auto zip_with = [](ZipBuilder bad) { return ZipBuilder(bad).bytes(); };
    // Each archive puts a harmless ok.txt before the bad entry, so an empty tree shows the whole
    // archive was checked before anything was written, even the target folder. The NUL case passes
    // a length of 9 so the string keeps its embedded NUL.
    const RefusalCase cases[] = {
        {"absolute", zip_with(ZipBuilder().file("ok.txt", "ok").file("/tmp/evil.txt", "x")), "absolute path"},
        {"backslash absolute", zip_with(ZipBuilder().file("ok.txt", "ok").file("\\evil.txt", "x")), "absolute path"},
        {"dot dot", zip_with(ZipBuilder().file("ok.txt", "ok").file("../evil.txt", "x")), "path traversal"},
        {"inner dot dot", zip_with(ZipBuilder().file("ok.txt", "ok").file("a/../../evil.txt", "x")),
         "path traversal"},
        {"backslash dot dot", zip_with(ZipBuilder().file("ok.txt", "ok").file("a\\..\\..\\evil.txt", "x")),
         "path traversal"},
        {"NUL in a stored name", zip_with(ZipBuilder().file("ok.txt", "ok").file(std::string("evil\0.txt", 9), "x")),
         "control character"},
        {"local header naming another entry",
         zip_with(ZipBuilder().file("ok.txt", "ok").file_named_locally("readme.txt", "bin/evil", "x")),
         "its local header names it 'bin/evil'"},
        {"drive", zip_with(ZipBuilder().file("ok.txt", "ok").file("C:evil.txt", "x")), "drive prefix"},
        {"drive root", zip_with(ZipBuilder().file("ok.txt", "ok").file("c:/evil.txt", "x")), "drive prefix"},
        {"link up", zip_with(ZipBuilder().file("ok.txt", "ok").symlink("a/link", "../../evil")),
         "link points outside"},
        {"link absolute", zip_with(ZipBuilder().file("ok.txt", "ok").symlink("link", "/etc")), "absolute path"},
        {"tar absolute", TarGzBuilder().file("ok.txt", "ok").file("/tmp/evil.txt", "x").bytes(), "absolute path"},
        {"tar link up", TarGzBuilder().file("ok.txt", "ok").symlink("sub/link", "../../../etc").bytes(),
         "link points outside"},
        {"tar hard link up", TarGzBuilder().file("ok.txt", "ok").hardlink("copy", "../evil").bytes(),
         "path traversal"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        auto reader = ArchiveReader::open_memory(c.archive);
        ASSERT_TRUE(reader) << c.label << ": " << reader.error();
        auto done = extract_archive(*reader, dir / "target");
        ASSERT_FALSE(done) << c.label;
        EXPECT_THAT(done.error(), HasSubstr("Refused archive entry")) << c.label;
        EXPECT_THAT(done.error(), HasSubstr(c.reason)) << c.label;
        // Lists the temp folder rather than target, so creating target itself would also count as
        // writing.
        EXPECT_EQ(tree(dir.path()), std::vector<std::string>{}) << c.label;
    }
}

TEST(ExtractArchive, TakesBackALinkThatLeadsOutThroughAnotherLink) {
    // Each link alone stays inside; "x/.." through "x" -> "." does not.
    const std::string zip = ZipBuilder().file("ok.txt", "ok").symlink("x", ".").symlink("y", "x/..").bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    test::TempDir dir;
    auto done = extract_archive(*reader, dir / "target");
    ASSERT_FALSE(done);
    EXPECT_THAT(done.error(), HasSubstr("'y': link points outside"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "target/y")));
    // Unlike the refusals above, entries before y stay on disk; only y is missing.
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"target", "target/ok.txt", "target/x"}));
}

TEST(ExtractArchive, NeverWritesThroughALinkAlreadyInTheTarget) {
    test::TempDir dir;
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "target");
    // A directory link planted in the target points outside it, and mods/evil.jar would land there
    // if extraction followed it.
    fs::create_directory_symlink(dir / "outside", dir / "target/mods");
    const std::string zip = ZipBuilder().file("mods/evil.jar", "x").bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    auto done = extract_archive(*reader, dir / "target");
    ASSERT_FALSE(done);
    EXPECT_THAT(done.error(), HasSubstr("passes through a link"));
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(ExtractArchive, ReplacesFilesAndLinksAlreadyThere) {
    test::TempDir dir;
    test::write_file(dir / "target/config.txt", "old");
    test::write_file(dir / "elsewhere.txt", "keep");
    fs::create_symlink(dir / "elsewhere.txt", dir / "target/linked.txt");
    const std::string zip = ZipBuilder().file("config.txt", "new").file("linked.txt", "mine").bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    auto done = extract_archive(*reader, dir / "target");
    ASSERT_THAT(done, IsOk());
    EXPECT_EQ(test::read_file(dir / "target/config.txt"), "new");
    EXPECT_EQ(test::read_file(dir / "target/linked.txt"), "mine");
    // The link is replaced by a regular file rather than written through, so its old target keeps
    // its contents.
    EXPECT_FALSE(fs::is_symlink(dir / "target/linked.txt"));
    EXPECT_EQ(test::read_file(dir / "elsewhere.txt"), "keep");
}

TEST(ExtractArchive, PassesOnACorruptEntry) {
    // The entry is built with its final flag set; extraction must then fail with an error naming
    // broken.txt.
    test::ZipEntry broken{"broken.txt", "data", test::ZipEntryKind::file, ZipMethod::stored, {}, {}, true};
    auto reader = ArchiveReader::open_memory(ZipBuilder().add(broken).bytes());
    ASSERT_THAT(reader, IsOk());
    test::TempDir dir;
    auto done = extract_archive(*reader, dir.path());
    ASSERT_FALSE(done);
    EXPECT_THAT(done.error(), HasSubstr("broken.txt"));
}

}  // namespace
}  // namespace kelo::archive
