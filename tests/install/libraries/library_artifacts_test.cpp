/*
 * Checks how a libraries JSON array becomes download jobs, and how new jobs are merged into a
 * list. A job holds a coordinate, a URL, a SHA-1 and a target path under the libraries folder.
 * Entries are queued in array order, and only when they are allowed on this host and their jar is
 * not already on disk.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "install/libraries/library_artifacts.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

// Default repository base. An entry with no URL of its own gets its Maven path appended to this.
constexpr const char* kBase = "http://repo.test/maven/";

TEST(LibraryArtifactEntry, QueuesMissingAllowedJarsInEntryOrder) {
    test::TempDir root;
    const auto libs = root / "libraries";
    // Nothing checks this file's content. Its entry has no hash, and because the file exists the
    // entry is left out of the jobs.
    test::write_file(libs / "present/p/1/p-1.jar", "corrupt but present");
    const Json entries = Json::parse(R"([
        {"name":"org.lwjgl:lwjgl:3.3.1","downloads":{"artifact":{"url":"http://cdn.test/lwjgl.jar","sha1":"0123456789012345678901234567890123456789"}}},
        {"name":"present:p:1"},
        {"name":"other:os:1","rules":[{"action":"allow","os":{"name":"osx"}}]},
        {"name":"bare:name:2"},
        {"name":"own:base:3","url":"http://own.test/repo/"},
        {"name":"own:noslash:3","url":"http://own.test/repo"},
        {"name":"art:nourl:4","downloads":{"artifact":{"sha1":"abc"}}},
        {"name":"empty:url:5","downloads":{"artifact":{"url":""}}},
        {"name":"old:natives:6","downloads":{"classifiers":{"natives-linux":{"url":"http://x/n.jar","sha1":"1"}}}},
        {"url":"http://no.name/"},
        7
    ])");
    // Trace of the cases: the osx-only entry, the nameless object and the number 7 are skipped. An
    // entry's own url gets the Maven path appended, and a slash is added when missing. An artifact
    // without a url falls back to kBase but keeps its sha1. An artifact with an empty url keeps
    // the empty url. An entry with only classifier downloads still queues its main jar from kBase.
    auto jobs = library_artifact_entry(entries, libs, kBase);
    ASSERT_THAT(jobs, IsOk());
    const std::vector<LibraryDownload> expected = {
        {"org.lwjgl:lwjgl:3.3.1", "http://cdn.test/lwjgl.jar", "0123456789012345678901234567890123456789",
         libs / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"},
        {"bare:name:2", "http://repo.test/maven/bare/name/2/name-2.jar", "", libs / "bare/name/2/name-2.jar"},
        {"own:base:3", "http://own.test/repo/own/base/3/base-3.jar", "", libs / "own/base/3/base-3.jar"},
        {"own:noslash:3", "http://own.test/repo/own/noslash/3/noslash-3.jar", "",
         libs / "own/noslash/3/noslash-3.jar"},
        {"art:nourl:4", "http://repo.test/maven/art/nourl/4/nourl-4.jar", "abc", libs / "art/nourl/4/nourl-4.jar"},
        {"empty:url:5", "", "", libs / "empty/url/5/url-5.jar"},
        {"old:natives:6", "http://repo.test/maven/old/natives/6/natives-6.jar", "",
         libs / "old/natives/6/natives-6.jar"},
    };
    EXPECT_EQ(*jobs, expected);
}

// A single unsafe coordinate fails the whole call rather than being skipped.
TEST(LibraryArtifactEntry, RefusesAnUnsafeCoordinate) {
    test::TempDir root;
    auto jobs = library_artifact_entry(Json::parse(R"([{"name":"a:../../x:1"}])"), root.path(), kBase);
    ASSERT_THAT(jobs, FailsWith("Unsafe library name: a:../../x:1"));
}

// The list already holds two equal jobs, and both stay. Of the three new jobs, the first equals an
// existing one and is dropped. The second differs in url and is appended. The third equals the job
// just appended and is dropped, so the size is 3.
TEST(AppendNewJobs, DropsJobsEqualInAllFourMembers) {
    std::vector<LibraryDownload> jobs = {{"a:b:1", "u", "h", "/p"}, {"a:b:1", "u", "h", "/p"}};
    append_new_jobs(jobs, {{"a:b:1", "u", "h", "/p"}, {"a:b:1", "u2", "h", "/p"}, {"a:b:1", "u2", "h", "/p"}});
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[2].url, "u2");
}

}  // namespace
}  // namespace kelo::install
