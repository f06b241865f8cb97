/*
 * Drives ensure_java_runtime and download_java_runtime against a local fixture server that answers
 * Adoptium-style runtime requests. Each Fixture confines the search to its own temporary data
 * folder and a search path that does not exist, points the download at the server with a fixed x64
 * architecture, and records every progress call. The tests cover each source a runtime can come
 * from: a runtime already unpacked under data/jre/<major>, an installed java of the needed major,
 * the search path, and a download. A download unpacks into jre/<major> and leaves no other folder
 * there, whether it succeeds or fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

#include "install/java/java_runtime.h"
#include "support/fake_java.h"
#include "support/fixture_server.h"
#include "support/java_runtime_fixture.h"
#include "support/result_matchers.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/two_way_zips.h"
#include "support/zip_builder.h"

namespace kelo::install {
namespace {

using test::FakeJava;
using test::FixtureServer;
using test::Reply;
using test::TempDir;
using test::write_fake_runtime;
using test::write_file;

// The route the fixture server answers for major 17, the major that 1.20.1 needs.
const std::string kRuntimePath = test::adoptium_runtime_path(17);

struct Fixture {
    TempDir dir;
    FixtureServer server;
    JavaSearch search;
    JavaDownload download = adoptium_download(server.base_url());
    // Each entry is one status and fraction in call order, so a test can compare the whole
    // sequence at once.
    std::vector<std::pair<std::string, double>> progress;
    JavaProgress record = [this](std::string_view status, double fraction) {
        progress.emplace_back(std::string(status), fraction);
    };

    Fixture() {
        search.data_dir = dir / "data";
        // A folder that is not created, so no java can be found through the path unless a test
        // sets one.
        search.path = (dir / "no-path").string();
        download.architecture = "x64";
    }

    Result<std::string> ensure(std::string_view version) {
        return ensure_java_runtime(version, search, download, record);
    }
};

// Passing an error_code makes a missing folder give an empty list instead of throwing. Sorting
// removes any dependence on directory order.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fake java reporting 17.0.9, used as the program inside built archives.
std::string runtime_script() { return test::fake_java_script({test::java_version_output("17.0.9"), "", 0}); }

TEST(EnsureJavaRuntime, TakesADownloadedRuntimeWithoutRunningIt) {
    Fixture f;
    auto log = f.dir / "runs";
    // The fake claims 21.0.1 and logs any run, yet sits in the jre/17 folder. It is chosen and no
    // log appears, which shows the folder name decided, not the program's output.
    test::write_fake_java(f.search.data_dir / "jre" / "17" / "jdk-17.0.9+9-jre" / "bin" / "java",
                          {test::java_version_output("21.0.1"), "", 0, log});
    auto java = f.ensure("1.20.1");
    ASSERT_THAT(java, IsOk());
    EXPECT_EQ(*java, (f.search.data_dir / "jre" / "17" / "jdk-17.0.9+9-jre" / "bin" / "java").string());
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(f.server.request_count(), 0u);
}

TEST(EnsureJavaRuntime, SkipsInstalledJavaOfAnotherMajor) {
    Fixture f;
    write_fake_runtime(f.dir / "jdk-21", "21.0.2");
    f.search.java_home = (f.dir / "jdk-21").string();
    write_fake_runtime(f.dir / "jvm" / "java-8", "1.8.0_391");
    write_fake_runtime(f.dir / "jvm" / "java-17", "17.0.9");
    // The missing folder is passed over, and java-8 is skipped as the wrong major for 1.20.1.
    // JAVA_HOME's 21 is then taken for 1.21.1.
    f.search.system_folders = {f.dir / "missing", f.dir / "jvm"};
    auto java = f.ensure("1.20.1");
    ASSERT_THAT(java, IsOk());
    EXPECT_EQ(*java, (f.dir / "jvm" / "java-17" / "bin" / "java").string());

    auto home = f.ensure("1.21.1");
    ASSERT_THAT(home, IsOk());
    EXPECT_EQ(*home, (f.dir / "jdk-21" / "bin" / "java").string());
}

TEST(EnsureJavaRuntime, AJavaOnlyOnTheSearchPathIsTheBareName) {
    Fixture f;
    write_fake_runtime(f.dir / "tools", "17.0.9");
    f.search.path = (f.dir / "tools" / "bin").string();
    // A java found only on the search path comes back as the bare name rather than a full path.
    auto java = f.ensure("1.18.2");
    ASSERT_THAT(java, IsOk());
    EXPECT_EQ(*java, "java");
}

TEST(EnsureJavaRuntime, DownloadsAndUnpacksTheServedArchive) {
    struct Case {
        std::string name;
        std::string archive;
    };
    const Case cases[] = {
        {"tar.gz", test::java_runtime_tar_gz("17.0.9")},
        {"zip", test::java_runtime_zip("17.0.9")},
    };
    for (const auto& c : cases) {
        Fixture f;
        test::route_adoptium_runtime(f.server, 17, c.archive);
        auto java = f.ensure("1.20.1");
        ASSERT_TRUE(java) << c.name << ": " << java.error();
        const auto expected = f.search.data_dir / "jre" / "17" / "jdk-17.0.9+9-jre" / "bin" / "java";
        EXPECT_EQ(*java, expected.string()) << c.name;
        EXPECT_EQ(probe_java_major(*java, std::nullopt), 17u) << c.name;
        // Only the final 17 folder remains, so any temporary folder used while unpacking is gone.
        EXPECT_EQ(folder_names(f.search.data_dir / "jre"), std::vector<std::string>{"17"}) << c.name;
        // Exactly two progress calls are expected: downloading at 0.1, then extracting at 0.5.
        const std::vector<std::pair<std::string, double>> stages = {{"downloading_java", 0.1},
                                                                    {"extracting_java", 0.5}};
        EXPECT_EQ(f.progress, stages) << c.name;
        EXPECT_EQ(f.server.request_count("/files/jre-17"), 1u) << c.name;

        // The next launch takes it from the jre folder.
        auto again = f.ensure("1.20.1");
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, expected.string());
        EXPECT_EQ(f.server.request_count("/files/jre-17"), 1u) << c.name;
    }
}

TEST(EnsureJavaRuntime, DownloadsOfOneRuntimeAtOnceAllSucceedAndLeaveOneFolder) {
    Fixture f;
    test::route_adoptium_runtime(f.server, 17, test::java_runtime_tar_gz("17.0.9"));
    // One a killed download left.
    test::write_file(f.search.data_dir / "jre" / "17.0123456789abcdef.tmp" / "jdk" / "bin" / "java", "part");
    const auto expected = f.search.data_dir / "jre" / "17" / "jdk-17.0.9+9-jre" / "bin" / "java";
    constexpr int kDownloads = 4;
    // The latch releases all four threads together so their downloads overlap.
    std::latch start(kDownloads);
    // Every slot starts as a failure, so a thread that never stores its result fails the check.
    std::vector<Result<std::string>> results(kDownloads, fail("not run"));
    {
        // The jthreads join when this block ends, so every result is written before it is read
        // below.
        std::vector<std::jthread> downloads;
        for (int i = 0; i < kDownloads; ++i)
            downloads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = download_java_runtime(17, f.search.data_dir, f.download, {});
            });
    }
    for (const auto& result : results) {
        ASSERT_THAT(result, IsOk());
        EXPECT_EQ(*result, expected.string());
    }
    EXPECT_EQ(probe_java_major(expected.string(), std::nullopt), 17u);
    // All four succeed with the same path, and the stale 17.<hex>.tmp folder is gone along with
    // any of their own.
    EXPECT_EQ(folder_names(f.search.data_dir / "jre"), std::vector<std::string>{"17"});
}

TEST(EnsureJavaRuntime, ReportsFailedDownloadsAndLeavesNoRuntime) {
    struct Case {
        std::string name;
        Reply reply;
        std::string expected;
    };
    // An empty expected text means only the failure and the empty jre folder are checked.
    const Case cases[] = {
        {"not found", Reply::text("no such runtime", 404), "HTTP Error: 404 Not Found"},
        {"server error", Reply::text("", 503), "HTTP Error: 503 Service Unavailable"},
        {"no java", Reply{200, test::TarGzBuilder().file("jdk/bin/javac", "x", 0755).bytes()},
         "Failed to find java executable after extraction"},
        {"unsafe", Reply{200, test::TarGzBuilder().file("../escape/bin/java", runtime_script(), 0755).bytes()}, ""},
        {"not an archive", Reply{200, "plain bytes"}, ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.route(kRuntimePath, c.reply);
        auto java = f.ensure("1.20.1");
        ASSERT_FALSE(java) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(java.error(), c.expected) << c.name;
        }
        EXPECT_EQ(folder_names(f.search.data_dir / "jre"), std::vector<std::string>{}) << c.name;
        // The unsafe case names ../escape; no escape folder beside jre means that entry was not
        // written outside.
        EXPECT_FALSE(std::filesystem::exists(f.search.data_dir / "escape")) << c.name;
    }
}

// The archive streams into a file beside the runtime's folder, held to its limit, and the file
// goes with the call.
TEST(EnsureJavaRuntime, AnArchivePastItsLimitIsRefusedWithItsTextAndLeavesNothing) {
    // Two ways a body can be oversized are covered: chunked with no length while streaming 64 MiB,
    // and a declared length of 64 GiB.
    for (const bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "no length" : "a huge declared length");
        Fixture f;
        // 1 << 20 is 1 MiB, the figure the error text reports.
        f.download.archive_limit = std::uint64_t{1} << 20;
        Reply endless = Reply::text("");
        endless.generated_bytes = chunked ? std::uint64_t{64} << 20 : std::uint64_t{64} << 30;
        endless.chunked = chunked;
        f.server.route(kRuntimePath, endless);
        auto java = f.ensure("1.20.1");
        ASSERT_FALSE(java);
        EXPECT_EQ(java.error(), "The Java runtime archive is larger than 1 MiB");
        EXPECT_EQ(folder_names(f.search.data_dir / "jre"), std::vector<std::string>{});
    }
}

TEST(EnsureJavaRuntime, RefusesAZipThatReadsTwoWaysAndLeavesNoRuntime) {
    const auto zips =
        test::two_way_zips({{"jdk-17.0.9+9-jre/release", "JAVA_VERSION=\"17.0.9\""}},
                           {"jdk-17.0.9+9-jre/bin/java", runtime_script()}, "jdk-17.0.9+9-jre/bin/jav_");
    // Each label is one zip that reads two ways; every one is refused and nothing is left under
    // jre.
    for (const auto& [label, bytes] : zips) {
        Fixture f;
        f.server.route(kRuntimePath, Reply{200, bytes});
        auto java = f.ensure("1.20.1");
        ASSERT_FALSE(java) << label;
        EXPECT_EQ(folder_names(f.search.data_dir / "jre"), std::vector<std::string>{}) << label;
    }
}

TEST(EnsureJavaRuntime, AnUnreachableServiceFailsWithTheClientsText) {
    Fixture f;
    // Nothing is expected to listen on port 1 of the loopback address. Only a non-empty error is
    // required, since its text comes from the HTTP client.
    f.download.adoptium_base = "http://127.0.0.1:1";
    auto java = f.ensure("1.20.1");
    ASSERT_FALSE(java);
    EXPECT_FALSE(java.error().empty());
}

TEST(AdoptiumRuntimeUrl, NamesTheMajorOsAndArchitecture) {
    auto download = adoptium_download("https://api.example");
    download.architecture = "x64";
    // The URL joins the base, major 21, linux, the architecture, and the jre, hotspot, normal and
    // eclipse segments.
    EXPECT_EQ(adoptium_runtime_url(download, 21),
              "https://api.example/v3/binary/latest/21/ga/linux/x64/jre/hotspot/normal/eclipse");
}

}  // namespace
}  // namespace kelo::install
