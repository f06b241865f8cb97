/*
 * Tests the file helpers: atomic writes and copies through a temporary sibling, removal of
 * siblings left by killed writers, whole-file reads, path-segment checks, joining below a root,
 * and listing copies set aside by move_aside. A sibling's name is the target's name, a 16-digit
 * lower-case hex part and .tmp; the cases show that only names of that shape whose writer no
 * longer holds them are removed, by a later write of the same target, by commits sharing a
 * StaleSiblings, or by remove_stale_temporary_files over a folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <latch>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/safe_path.h"
#include "base/temporary_sibling.h"
#include "base/unreadable_file.h"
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
    // Nothing of the temporary shape may remain below the folder after the write returns.
    EXPECT_TRUE(test::temporary_files_below(dir.path()).empty());
}

TEST(AtomicFile, NeverFollowsALinkAtATemporaryName) {
    test::TempDir dir;
    test::write_file(dir / "victim", "keep");
    // A link at a name of the temporary shape must be neither written through by the write nor
    // followed by the sweep, so the victim keeps its text both times.
    const auto planted = dir / "options.txt.0123456789abcdef.tmp";
    std::filesystem::create_symlink(dir / "victim", planted);
    ASSERT_TRUE(write_file_atomically(dir / "options.txt", "lang:en_us\n"));
    EXPECT_EQ(test::read_file(dir / "victim"), "keep");
    EXPECT_EQ(test::read_file(dir / "options.txt"), "lang:en_us\n");
    remove_stale_temporary_files(dir.path());
    EXPECT_EQ(test::read_file(dir / "victim"), "keep");
}

TEST(AtomicFile, WritersOfOneFileAtOnceAllSucceed) {
    test::TempDir dir;
    const auto target = dir / "content.json";
    constexpr int kWriters = 16;
    // The latch holds all 16 writers until each has arrived, so their writes overlap.
    std::latch start(kWriters);
    // Every slot starts as success so each loop runs; a writer stops its 20 rounds at its first
    // failure, which then stays in its slot.
    std::vector<Result<void>> results(kWriters, success());
    {
        // Leaving this block joins every writer before the results are checked.
        std::vector<std::jthread> writers;
        for (int i = 0; i < kWriters; ++i)
            writers.emplace_back([&, i] {
                start.arrive_and_wait();
                for (int round = 0; round < 20 && results[i]; ++round)
                    results[i] = write_file_atomically(target, "writer " + std::to_string(i));
            });
    }
    for (const auto& result : results) EXPECT_THAT(result, IsOk());
    // Which writer lands last is not fixed; the file must still start with one writer's text.
    EXPECT_TRUE(test::read_file(target).starts_with("writer "));
    EXPECT_TRUE(test::temporary_files_below(dir.path()).empty());
}

TEST(TemporarySibling, AWriteRemovesWhatKilledWritersOfItsNameLeftAndNothingElse) {
    test::TempDir dir;
    const auto target = dir / "mod.jar";
    // Each kept name misses one part of the shape: another target, no hex part, four digits
    // instead of sixteen, or upper-case digits.
    const std::string left[] = {"mod.jar.0123456789abcdef.tmp", "mod.jar.fedcba9876543210.tmp"};
    const std::string kept[] = {"other.jar.0123456789abcdef.tmp", "mod.jar.tmp", "mod.jar.0123.tmp",
                                "mod.jar.0123456789ABCDEF.tmp"};
    for (const auto& name : left) test::write_file(dir / name, "killed");
    for (const auto& name : kept) test::write_file(dir / name, "not ours");
    // This sibling belongs to a live writer, so the cleanup by the write below must leave it, and
    // it still commits over the new content.
    auto live = TemporarySibling::create(target);
    ASSERT_THAT(live, IsOk());

    ASSERT_THAT(write_file_atomically(target, "new"), IsOk());
    EXPECT_EQ(test::read_file(target), "new");
    for (const auto& name : left) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(live->path())) << "a live writer's file";
    ASSERT_THAT(live->write("live"), IsOk());
    ASSERT_THAT(live->commit(), IsOk());
    EXPECT_EQ(test::read_file(target), "live");
    // Only the other name's file stays.
    EXPECT_EQ(test::temporary_files_below(dir.path()),
              std::vector<std::filesystem::path>{dir / "other.jar.0123456789abcdef.tmp"});
}

// A writer killed while it held its temporary file: the file stays, no longer held.
std::filesystem::path killed_writer_file(const std::filesystem::path& target) {
    // The child creates a sibling, writes to it and sends its path up the pipe, then sleeps until
    // killed, leaving the file from a process that no longer exists; an empty path means the pipe
    // or the create failed.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        auto temporary = TemporarySibling::create(target);
        const std::string path = temporary ? temporary->path().string() : std::string();
        if (temporary) (void)temporary->write("half");
        (void)!::write(pipe_fds[1], path.data(), path.size());
        ::close(pipe_fds[1]);
        for (;;) ::pause();
    }
    ::close(pipe_fds[1]);
    std::string path;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        path.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return path;
}

TEST(StaleSiblings, TheWritesOfOneOperationRemoveWhatKilledWritersOfTheirNamesLeft) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "mods");
    const std::filesystem::path killed = killed_writer_file(dir / "mods/a.jar");
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(std::filesystem::exists(killed));
    test::write_file(dir / "mods/b.jar.0123456789abcdef.tmp", "killed");
    test::write_file(dir / "config/c.txt.0123456789abcdef.tmp", "killed");
    test::write_file(dir / "mods/other.jar.0123456789abcdef.tmp", "not written here");
    auto live = TemporarySibling::create(dir / "mods/d.jar");
    ASSERT_THAT(live, IsOk());

    StaleSiblings stale;
    // The commits remove the siblings left for a.jar, b.jar and c.txt in both folders; other.jar's
    // belongs to no target written here and d.jar's is still held, so both stay.
    for (const char* name : {"mods/a.jar", "mods/b.jar", "config/c.txt", "mods/d.jar"}) {
        auto temporary = TemporarySibling::create(dir / name);
        ASSERT_THAT(temporary, IsOk());
        ASSERT_THAT(temporary->write(name), IsOk());
        ASSERT_THAT(temporary->commit(&stale), IsOk()) << name;
        EXPECT_EQ(test::read_file(dir / name), name);
    }
    EXPECT_THAT(test::temporary_files_below(dir.path()),
                testing::UnorderedElementsAre(dir / "mods/other.jar.0123456789abcdef.tmp", live->path()));
    ASSERT_THAT(live->commit(&stale), IsOk());

    // Each folder was read once, at its first commit: what comes later waits for the next operation.
    test::write_file(dir / "mods/e.jar.0123456789abcdef.tmp", "killed later");
    // With the same tracker, mods is not read again, so e.jar's newer sibling survives; the copy
    // without a tracker sweeps and removes it.
    ASSERT_THAT(copy_file_atomically(dir / "mods/a.jar", dir / "mods/e.jar", &stale), IsOk());
    EXPECT_TRUE(std::filesystem::exists(dir / "mods/e.jar.0123456789abcdef.tmp"));
    ASSERT_THAT(copy_file_atomically(dir / "mods/a.jar", dir / "mods/e.jar"), IsOk());
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/e.jar.0123456789abcdef.tmp"));
}

TEST(TemporarySibling, IsRemovedWhenDroppedAndTheSweepSparesOnlyLiveOnes) {
    test::TempDir dir;
    // These two lie directly in folders swept below, deep/er and the top folder, so both go.
    test::write_file(dir / "deep/er/a.txt.00000000000000aa.tmp", "killed");
    test::write_file(dir / "b.txt.00000000000000bb.tmp", "killed");
    // Below the folders swept: not the sweep's.
    test::write_file(dir / "deep/er/world/f.txt.00000000000000ff.tmp", "a game's");
    test::TempDir outside;
    test::write_file(outside / "c.txt.00000000000000cc.tmp", "not below");
    std::filesystem::create_directories(dir / "linked");
    // The link leads outside dir, and sweeping through it must not remove the sibling in the other
    // folder.
    std::filesystem::create_directory_symlink(outside.path(), dir / "linked/outside");
    std::filesystem::path dropped;
    {
        auto temporary = TemporarySibling::create(dir / "deep/d.txt");
        ASSERT_THAT(temporary, IsOk());
        dropped = temporary->path();
        EXPECT_TRUE(std::filesystem::exists(dropped));
    }
    EXPECT_FALSE(std::filesystem::exists(dropped));
    auto live = TemporarySibling::create(dir / "deep/e.txt");
    ASSERT_THAT(live, IsOk());

    // Each sweep covers the folder given; the file in deep/er/world, a folder never given,
    // survives all four, as does the live sibling.
    remove_stale_temporary_files(dir / "deep/er");
    remove_stale_temporary_files(dir / "deep");
    remove_stale_temporary_files(dir / "linked");
    remove_stale_temporary_files(dir.path());
    EXPECT_THAT(test::temporary_files_below(dir.path()),
                testing::UnorderedElementsAre(live->path(), dir / "deep/er/world/f.txt.00000000000000ff.tmp"));
    EXPECT_TRUE(std::filesystem::exists(outside / "c.txt.00000000000000cc.tmp"));
}

TEST(AtomicFile, FailsWithTheSystemTextWhenTheFolderIsMissing) {
    test::TempDir dir;
    auto result = write_file_atomically(dir / "missing" / "a.json", "{}");
    // The text is the system's message followed by its errno, 2 for the missing folder.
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
    // 200 KiB with a zero first byte and a different last byte, so a read stopping early or at the
    // zero byte would not match.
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
    // A folder fails with its own errno, 21, rather than reading as empty.
    auto folder = read_whole_file(dir.path());
    ASSERT_THAT(folder, FailsWith("Is a directory (os error 21)"));
}

TEST(SafePath, AcceptsOnlySegmentsThatNameOneEntry) {
    // Accepted are leading dots, spaces and non-ASCII letters; refused are empty, dot, dot-dot,
    // either slash, control bytes including the two-byte C1 next-line, DEL, and a letter before a
    // colon as in a drive; a digit before a colon is allowed.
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
    // A path is refused whole, never cleaned: any dot-dot, a leading slash, an empty segment from
    // a doubled or trailing slash, a drive prefix or a backslash.
    for (std::string_view bad : {"../x", "mods/../../x", "/etc/passwd", "mods//a", "mods/", "", "C:/x", "a\\..\\b"})
        EXPECT_FALSE(safe_join(root, bad)) << bad;
}

TEST(UnreadableFile, KeptCopiesAreListedOldestFirstAndOnlyThoseMoveAsideMade) {
    test::TempDir dir;
    const auto store = dir / "store.json";
    // The two copies at second 100 get distinct names, the plain one and one with a -2 suffix, as
    // the listing below shows.
    for (std::int64_t seconds : {200, 100, 100}) {
        test::write_file(store, "copy of " + std::to_string(seconds));
        ASSERT_TRUE(move_aside(store, seconds));
    }
    // Names like the copies' that move_aside never makes, a link and a folder are left out.
    for (const char* name : {"store.json.unreadable-", "store.json.unreadable-x", "store.json.unreadable-100-1",
                             "store.json.unreadable-100-", "store.json.unreadable--5", "other.json.unreadable-1",
                             "store.json.unreadable-100-2.tmp"})
        test::write_file(dir / name, "not a copy");
    std::filesystem::create_symlink(dir / "store.json.unreadable-200", dir / "store.json.unreadable-300");
    std::filesystem::create_directories(dir / "store.json.unreadable-400");
    // Sorted by the seconds in the name and then by suffix, so 100 and 100-2 come before 200.
    EXPECT_EQ(kept_aside(store), (std::vector<std::filesystem::path>{dir / "store.json.unreadable-100",
                                                                     dir / "store.json.unreadable-100-2",
                                                                     dir / "store.json.unreadable-200"}));
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(kept_aside(dir / "missing" / "store.json").empty());
}

}  // namespace
}  // namespace kelo
