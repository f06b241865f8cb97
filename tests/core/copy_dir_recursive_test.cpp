/*
 * Tests copy_dir_recursive. Each source entry is placed in the destination by hard link on one
 * file system (same inode) or by copying across file systems. Symlinks are recreated with the same
 * target and never followed, and existing destination files are kept. The result counts placed and
 * failed entries, and the call itself fails only when the source cannot be listed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/copy_dir_recursive.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// lstat reads the entry itself rather than a link's target. Equal inode numbers show a hard link.
ino_t inode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

TEST(CopyDirRecursive, LinksNewFilesAndLeavesExistingOnes) {
    TempDir dir;
    write_file(dir / "src" / "a.txt", "a");
    write_file(dir / "src" / "sub" / "b.txt", "b");
    write_file(dir / "src" / "sub" / "c.txt", "c");
    write_file(dir / "dst" / "sub" / "c.txt", "mine");

    // c.txt already exists in the destination, so only a.txt and b.txt count as placed, and the
    // existing file is not a failure.
    auto copied = copy_dir_recursive(dir / "src", dir / "dst");
    ASSERT_THAT(copied, IsOk());
    EXPECT_EQ(copied->placed, 2u);
    EXPECT_EQ(copied->failed, 0u);
    EXPECT_EQ(inode_of(dir / "dst" / "a.txt"), inode_of(dir / "src" / "a.txt"));
    EXPECT_EQ(read_file(dir / "dst" / "sub" / "b.txt"), "b");
    EXPECT_EQ(read_file(dir / "dst" / "sub" / "c.txt"), "mine");
}

TEST(CopyDirRecursive, PlacesLinksAsLinksWithoutFollowingThem) {
    TempDir dir;
    write_file(dir / "outside" / "big.bin", "big");
    fs::create_directories(dir / "src");
    fs::create_directory_symlink(dir / "outside", dir / "src" / "folder-link");
    fs::create_symlink("missing-target", dir / "src" / "dangling");

    // The directory link is one placed entry and is not entered, so big.bin is not copied. The
    // dangling link keeps its relative target.
    auto copied = copy_dir_recursive(dir / "src", dir / "dst");
    ASSERT_THAT(copied, IsOk());
    EXPECT_EQ(copied->placed, 2u);
    EXPECT_TRUE(fs::is_symlink(dir / "dst" / "folder-link"));
    EXPECT_TRUE(fs::is_symlink(dir / "dst" / "dangling"));
    EXPECT_EQ(fs::read_symlink(dir / "dst" / "dangling"), "missing-target");
}

TEST(CopyDirRecursive, CopiesAcrossFileSystems) {
    TempDir dir;
    const fs::path shm = "/dev/shm";
    struct stat here {
    }, there{};
    // Hard links cannot cross devices, so the test needs /dev/shm on a different device to
    // exercise copying.
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    std::string pattern = (shm / "kelo-copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path source = pattern;
    write_file(source / "f.txt", "across");
    fs::create_symlink("f.txt", source / "link");

    auto copied = copy_dir_recursive(source, dir / "dst");
    // The source is removed before asserting so a failed assertion does not leave it behind.
    fs::remove_all(source);
    ASSERT_THAT(copied, IsOk());
    EXPECT_EQ(copied->placed, 2u);
    EXPECT_EQ(read_file(dir / "dst" / "f.txt"), "across");
    EXPECT_EQ(fs::read_symlink(dir / "dst" / "link"), "f.txt");
}

TEST(CopyDirRecursive, FailsWhenTheSourceCannotBeListed) {
    TempDir dir;
    EXPECT_FALSE(copy_dir_recursive(dir / "missing", dir / "dst"));
    write_file(dir / "file", "x");
    // The source is still missing here, so listing fails before the file in the destination path
    // matters.
    EXPECT_FALSE(copy_dir_recursive(dir / "missing", dir / "file" / "dst"));
}

TEST(CopyDirRecursive, CountsAFileThatCannotBePlacedAsFailed) {
    TempDir dir;
    write_file(dir / "src" / "sub" / "x.txt", "x");
    // A file stands where sub/ must go, so x.txt cannot be placed. It is counted as failed while
    // the call as a whole succeeds.
    write_file(dir / "dst" / "sub", "a file where the folder goes");
    auto copied = copy_dir_recursive(dir / "src", dir / "dst");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->placed, 0u);
    EXPECT_EQ(copied->failed, 1u);
}

}  // namespace
}  // namespace kelo::core
