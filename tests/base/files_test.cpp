#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/safe_path.h"
#include "base/whole_file.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo {
namespace {

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoSibling) {
    test::TempDir dir;
    auto target = dir / "servers.dat";
    test::write_file(target, "old content that is longer");
    ASSERT_TRUE(write_file_atomically(target, "new"));
    EXPECT_EQ(test::read_file(target), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "servers.dat.tmp"));
}

TEST(AtomicFile, NeverFollowsALinkAtTheTemporaryName) {
    test::TempDir dir;
    test::write_file(dir / "victim", "keep");
    std::filesystem::create_symlink(dir / "victim", dir / "options.txt.tmp");
    ASSERT_TRUE(write_file_atomically(dir / "options.txt", "lang:en_us\n"));
    EXPECT_EQ(test::read_file(dir / "victim"), "keep");
    EXPECT_EQ(test::read_file(dir / "options.txt"), "lang:en_us\n");
}

TEST(AtomicFile, FailsWithTheSystemTextWhenTheFolderIsMissing) {
    test::TempDir dir;
    auto result = write_file_atomically(dir / "missing" / "a.json", "{}");
    ASSERT_THAT(result, FailsWith("No such file or directory (os error 2)"));
}

TEST(AtomicFile, AppliesTheRequestedMode) {
    test::TempDir dir;
    ASSERT_TRUE(write_file_atomically(dir / "profiles.key", "secret", 0600));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "profiles.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WholeFile, ReadsEveryByteOfAFileLargerThanOneRead) {
    test::TempDir dir;
    std::string bytes(200 * 1024, 'x');
    bytes[0] = '\0';
    bytes.back() = 'y';
    test::write_file(dir / "large.bin", bytes);
    auto read = read_whole_file(dir / "large.bin");
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(*read, bytes);
}

TEST(WholeFile, FailsWithTheSystemTextForAMissingFileAndAFolder) {
    test::TempDir dir;
    auto missing = read_whole_file(dir / "missing.json");
    ASSERT_THAT(missing, FailsWith("No such file or directory (os error 2)"));
    auto folder = read_whole_file(dir.path());
    ASSERT_THAT(folder, FailsWith("Is a directory (os error 21)"));
}

TEST(SafePath, AcceptsOnlySegmentsThatNameOneEntry) {
    const std::pair<std::string_view, bool> cases[] = {
        {"mods", true},       {"my pack", true},
        {"a.b", true},        {".hidden", true},
        {"ünïcode", true},    {"", false},
        {".", false},         {"..", false},
        {"a/b", false},       {"a\\b", false},
        {"tab\there", false}, {std::string_view("nul\0", 4), false},
        {"del\x7f", false},   {"next\xc2\x85line", false},
        {"C:", false},        {"c:evil", false},
        {"1:", true},
    };
    for (auto [segment, safe] : cases) EXPECT_EQ(is_safe_path_segment(segment), safe) << segment;
}

TEST(SafePath, JoinNeverEscapesItsRoot) {
    std::filesystem::path root = "/data/instances/pack";
    EXPECT_EQ(*safe_join(root, "mods/a.jar"), root / "mods" / "a.jar");
    for (std::string_view bad : {"../x", "mods/../../x", "/etc/passwd", "mods//a", "mods/", "", "C:/x", "a\\..\\b"})
        EXPECT_FALSE(safe_join(root, bad)) << bad;
}

}  // namespace
}  // namespace kelo
