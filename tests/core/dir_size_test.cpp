/*
 * Checks dir_size, the byte total of the files under a path. Folders themselves add nothing,
 * symbolic links add nothing, a missing path is zero, and a folder that cannot be listed adds
 * zero. The permission case runs in a forked child, so dropping root privileges does not affect
 * the test process.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "core/dir_size.h"
#include "support/forked_child.h"
#include "support/temp_dir.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;

TEST(DirSize, CountsFilesAndFoldersButNeverLinks) {
    test::TempDir dir;
    test::write_file(dir / "file.bin", std::string(1234, 'x'));
    fs::create_directories(dir / "empty");
    test::write_file(dir / "tree/a", std::string(10, 'a'));
    test::write_file(dir / "tree/sub/b", std::string(20, 'b'));
    test::write_file(dir / "tree/sub/deeper/c", std::string(30, 'c'));
    fs::create_directories(dir / "tree/sub/deeper/empty");
    test::write_file(dir / "big/payload", std::string(100000, 'p'));
    test::write_file(dir / "with-link/own", std::string(5, 'o'));
    fs::create_directory_symlink(dir / "big", dir / "with-link/to-big");
    fs::create_symlink(dir / "big/payload", dir / "with-link/to-payload");
    fs::create_symlink(dir / "missing", dir / "with-link/dangling");
    fs::create_symlink(dir / "big", dir / "link-itself");
    test::write_file(dir / "hard/one", std::string(7, 'h'));
    // Two names for one 7-byte file make the "hard" folder total 14, so the count is per name and
    // is not deduplicated by inode.
    fs::create_hard_link(dir / "hard/one", dir / "hard/two");

    struct SizeCase {
        const char* name;
        fs::path path;
        std::uint64_t expected;
    };
    // "tree" totals 10+20+30=60. "with-link" totals only its own 5 bytes: its folder link to
    // 100000 bytes, its file link and its dangling link add nothing.
    const SizeCase cases[] = {
        {"missing path", dir / "missing", 0},
        {"one file", dir / "file.bin", 1234},
        {"empty folder", dir / "empty", 0},
        {"nested folders", dir / "tree", 60},
        {"links inside a folder count nothing", dir / "with-link", 5},
        {"a link itself", dir / "link-itself", 0},
        {"hard links count once each", dir / "hard", 14},
    };
    for (const auto& c : cases) EXPECT_EQ(dir_size(c.path), c.expected) << c.name;
}

// A tree with one subfolder nobody may list: 3 + 50 bytes readable, 1000 bytes locked away.
void make_tree_with_locked_folder(const test::TempDir& dir) {
    test::write_file(dir / "top", std::string(3, 't'));
    test::write_file(dir / "open/inside", std::string(50, 'i'));
    test::write_file(dir / "locked/hidden", std::string(1000, 'h'));
    // The temp folder is opened to group and others for reading and traversal, so the unprivileged
    // user can reach the tree. The locked folder is left with no permissions at all.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "locked", fs::perms::none);
}

std::string size_as_unprivileged_user(const fs::path& path, const fs::path& locked) {
    // Root reads every folder whatever its mode, so the count runs as "nobody".
    if (::geteuid() == 0) {
        // Supplementary groups and the gid are dropped before the uid, because once the uid is
        // dropped the process can no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            return "skip: cannot drop root privileges (errno " + std::to_string(errno) + ")";
    }
    std::error_code error;
    fs::directory_iterator probe(locked, error);
    // If the locked folder can still be listed, the expected 53 cannot hold, so the test skips
    // instead of failing.
    if (!error) return "skip: folder permissions are not enforced here";
    return std::to_string(dir_size(path));
}

TEST(DirSize, CountsAFolderThatCannotBeListedAsZero) {
    test::TempDir dir;
    make_tree_with_locked_folder(dir);
    // The child reports either a skip reason or the size, as a string.
    const std::string answer =
        test::run_in_forked_child([&] { return size_as_unprivileged_user(dir.path(), dir / "locked"); });
    if (answer.starts_with("skip")) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "53");
}

}  // namespace
}  // namespace kelo::core
