/*
 * Tests for the shared object cache behind download_instance_file: the SHA-256 of a URL picks a
 * path under kelo_objects, the first download stores the object and hard-links it into the
 * instance, later ones for the same URL link without a request, and failures leave target and
 * cache as they were. CacheBackend wires the cache commands to a fixture server, and inode
 * compares files to prove links. Also covered are link_or_copy_file copying across file systems
 * and path_exists following symlinks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <latch>
#include <thread>
#include <vector>

#include "base/digest.h"
#include "instances/cache/cache_commands.h"
#include "instances/cache/object_cache.h"
#include "support/fixture_server.h"
#include "support/headless_backend.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::read_file;
using kelo::test::Reply;
using kelo::test::write_file;

struct CacheBackend : core::headless::Backend {
    kelo::test::FixtureServer server;
    install::SharedHttpClient downloads;

    CacheBackend() { add_cache_commands(table, downloads); }

    // The three arguments go as one JSON object with instanceId, url and subpath members.
    core::CommandReply download(const std::string& instance, const std::string& url, const std::string& subpath) {
        return call("download_instance_file",
                    Json{{"instanceId", instance}, {"url", url}, {"subpath", subpath}}.dump());
    }
};

ino_t inode(const fs::path& path) {
    struct stat info {};
    // Answers 0 when stat fails, so two missing paths would compare equal.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(ObjectCache, KeysAnAddressByTheSha256OfItsBytes) {
    const std::string url = "https://example.invalid/a.jar?x=1&y=2";
    // The key hashes the URL text as given, so letter case and query order each change it.
    EXPECT_EQ(object_key(url), sha256_hex(url));
    // Objects sit at kelo_objects/<first two hex digits>/<full hash>.
    EXPECT_EQ(object_path("/d", url), fs::path("/d/kelo_objects") / sha256_hex(url).substr(0, 2) / sha256_hex(url));
    EXPECT_NE(object_key("https://a/B.jar"), object_key("https://a/b.jar"));
    EXPECT_NE(object_key("https://a/?x=1&y=2"), object_key("https://a/?y=2&x=1"));
}

TEST(DownloadInstanceFile, ASecondInstanceIsLinkedToTheCachedObjectWithoutARequest) {
    CacheBackend b;
    b.server.route("/mod.jar", Reply::text("mod bytes"));
    const std::string url = b.server.url("/mod.jar");
    // The reply echoes the subpath as a JSON string.
    EXPECT_EQ(b.download("one", url, "mods/mod.jar").text, R"("mods/mod.jar")");
    EXPECT_EQ(b.server.request_count("/mod.jar"), 1u);
    EXPECT_EQ(b.server.requests().back().header("User-Agent"), "KeloLauncher/1.15.46");

    testing::internal::CaptureStdout();
    // A backslash subpath is accepted and echoed unchanged, and the reuse is logged to stdout
    // instead of fetched again.
    EXPECT_EQ(b.download("two", url, "mods\\mod.jar").text, R"("mods\\mod.jar")");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[DEDUP] Reused cached instance file from kelo_objects for: mods\\mod.jar\n"),
              std::string::npos);
    EXPECT_EQ(b.server.request_count("/mod.jar"), 1u);
    const fs::path object = object_path(b.data, url);
    EXPECT_EQ(read_file(object), "mod bytes");
    // Equal inodes show both instance files are hard links to the object, not copies.
    EXPECT_EQ(inode(b.data / "instances/one/mods/mod.jar"), inode(object));
    EXPECT_EQ(inode(b.data / "instances/two/mods/mod.jar"), inode(object));

    // Placed again over itself: still one link, no temporary left.
    EXPECT_TRUE(b.download("two", url, "mods/mod.jar").ok);
    EXPECT_THAT(kelo::test::temporary_files_below(b.data), testing::IsEmpty());
    // Three links: the object plus the files of instances one and two; placing over itself added
    // none.
    EXPECT_EQ(fs::hard_link_count(object), 3u);

    // With the cache gone the next download asks the server again and recreates the object.
    fs::remove_all(b.data / "kelo_objects");
    EXPECT_TRUE(b.download("three", url, "m.jar").ok);
    EXPECT_EQ(b.server.request_count("/mod.jar"), 2u);
    EXPECT_TRUE(fs::exists(object));
}

TEST(DownloadInstanceFile, DownloadsOfOneAddressAtOnceAllSucceed) {
    CacheBackend b;
    b.server.route("/mod.jar", Reply::text("mod bytes"));
    const std::string url = b.server.url("/mod.jar");
    constexpr int kDownloads = 6;
    // The latch releases all six threads at once so their downloads overlap.
    std::latch start(kDownloads);
    std::vector<core::CommandReply> replies(kDownloads);
    {
        // The jthreads join when this block ends, before replies are read.
        std::vector<std::jthread> downloads;
        for (int i = 0; i < kDownloads; ++i)
            downloads.emplace_back([&, i] {
                start.arrive_and_wait();
                replies[i] = b.download("one", url, "mods/mod.jar");
            });
    }
    for (const auto& reply : replies) EXPECT_EQ(reply.text, R"("mods/mod.jar")");
    EXPECT_EQ(read_file(b.data / "instances/one/mods/mod.jar"), "mod bytes");
    EXPECT_EQ(read_file(object_path(b.data, url)), "mod bytes");
    EXPECT_THAT(kelo::test::temporary_files_below(b.data), testing::IsEmpty());
}

TEST(DownloadInstanceFile, FailedAnswersLeaveTargetAndCacheAlone) {
    CacheBackend b;
    write_file(b.data / "instances/one/mods/old.jar", "old");
    // A 404 gives "Failed to download file: ", keeps the old target and does not even create
    // kelo_objects.
    b.server.route("/gone.jar", Reply::text("missing", 404));
    const auto reply = b.download("one", b.server.url("/gone.jar"), "mods/old.jar");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("Failed to download file: ")) << reply.text;
    EXPECT_EQ(read_file(b.data / "instances/one/mods/old.jar"), "old");
    EXPECT_FALSE(fs::exists(b.data / "kelo_objects"));

    Reply cut = Reply::text(std::string(10000, 'x'));
    // The server drops the connection after 100 of 10000 bytes, which is a read failure rather
    // than a download failure.
    cut.drop_after_bytes = 100;
    b.server.route("/cut.jar", cut);
    EXPECT_TRUE(
        b.download("one", b.server.url("/cut.jar"), "mods/old.jar").text.starts_with("Failed to read bytes: "));
    EXPECT_EQ(read_file(b.data / "instances/one/mods/old.jar"), "old");
    EXPECT_TRUE(b.download("one", "http://127.0.0.1:1/x", "a").text.starts_with("Failed to download file: "));

    b.server.route("/empty", Reply::text(""));
    // An empty body is a success and overwrites the target with an empty file.
    EXPECT_TRUE(b.download("one", b.server.url("/empty"), "mods/old.jar").ok);
    EXPECT_EQ(read_file(b.data / "instances/one/mods/old.jar"), "");
}

TEST(DownloadInstanceFile, RefusesIdsAndSubpathsBeforeAnyRequest) {
    CacheBackend b;
    // Each bad subpath has ".." within a part, a leading slash or backslash, or a drive prefix.
    for (const char* bad : {"mods/a..b.jar", "/abs", "\\abs", "C:x.jar", "..\\x"})
        EXPECT_EQ(b.download("one", b.server.url("/x"), bad).text, "Invalid subpath (directory traversal forbidden)")
            << bad;
    EXPECT_EQ(b.download("a/b", b.server.url("/x"), "x").text, "Invalid identifier");
    // All refusals happen before any request reaches the server.
    EXPECT_EQ(b.server.request_count(), 0u);
}

TEST(LinkOrCopyFile, CopiesAcrossFileSystems) {
    kelo::test::TempDir dir;
    write_file(dir / "object", "shared");
    ASSERT_TRUE(link_or_copy_file(dir / "object", dir / "same/target"));
    // On one file system the target shares the object's inode.
    EXPECT_EQ(inode(dir / "same/target"), inode(dir / "object"));

    std::error_code error;
    const fs::path other = fs::path("/dev/shm") / ("kelo-link-" + std::to_string(::getpid()));
    fs::create_directories(other, error);
    struct stat a {
    }, b{};
    // /dev/shm serves as a second file system only when its device number differs; otherwise the
    // test is skipped.
    if (error || ::stat(other.c_str(), &a) != 0 || ::stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    write_file(other / "target", "old");
    // Across file systems a copy replaces the existing "old" and leaves no temporary file.
    ASSERT_TRUE(link_or_copy_file(dir / "object", other / "target"));
    EXPECT_EQ(read_file(other / "target"), "shared");
    EXPECT_NE(inode(other / "target"), inode(dir / "object"));
    EXPECT_THAT(kelo::test::temporary_files_below(other), testing::IsEmpty());
    fs::remove_all(other, error);
}

TEST(PathExists, FollowsLinks) {
    kelo::test::TempDir dir;
    write_file(dir / "file", "x");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "none", dir / "broken");
    EXPECT_TRUE(path_exists(dir / "file"));
    EXPECT_TRUE(path_exists(dir / "link"));
    // path_exists follows symlinks, so a link to a missing file counts as absent.
    EXPECT_FALSE(path_exists(dir / "broken"));
    EXPECT_FALSE(path_exists(dir / "missing"));
}

}  // namespace
}  // namespace kelo::instances
