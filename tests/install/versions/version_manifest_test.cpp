/*
 * Tests for the version manifest: parse_version_manifest accepts only a whole object whose
 * versions array holds entries with id, type and releaseTime strings and refuses repeated members;
 * fetch_version_manifest downloads with a time limit and writes the cache byte for byte only when
 * the answer parses; read_cached_manifest turns down missing, broken and non-UTF-8 files. The
 * fixture server supplies the answers, including error pages, broken bodies and stalls.
 */
#include <gtest/gtest.h>

#include "install/versions/version_manifest.h"
#include "support/fixture_server.h"
#include "support/manifest_fixtures.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

using test::TempDir;

TEST(ParseVersionManifest, ReadsEveryVersionAndIgnoresOtherMembers) {
    auto manifest = parse_version_manifest(test::version_manifest_json(test::standard_manifest_versions()));
    ASSERT_THAT(manifest, IsOk());
    // The standard fixture holds eight versions; unknown members such as latest are skipped.
    ASSERT_EQ(manifest->versions.size(), 8u);
    EXPECT_EQ(manifest->versions[4].id, "23w13a_or_b");
    EXPECT_EQ(manifest->versions[4].type, "experiment");
    EXPECT_EQ(manifest->versions[6].releaseTime, "2011-07-07T22:00:00+00:00");
}

TEST(ParseVersionManifest, RefusesAnythingButAWholeManifest) {
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"repeated member", test::manifest_with_repeated_member(), "duplicate field `type`"},
        {"wrong type", test::manifest_with_wrong_type(), "invalid type: integer `20240808`, expected a string"},
        {"missing member", test::manifest_with_missing_member(), "missing field `releaseTime`"},
        {"no versions", R"({"latest":{}})", "missing field `versions`"},
        {"repeated versions", R"({"versions":[],"versions":[]})", "duplicate field `versions`"},
        {"not json", "<html>", "expected value"},
        {"truncated", test::version_manifest_json(test::standard_manifest_versions()).substr(0, 300), "EOF"},
        {"not an object", "[]", "invalid type: sequence"},
    };
    for (const auto& c : cases) {
        auto manifest = parse_version_manifest(c.text);
        ASSERT_FALSE(manifest) << c.name;
        // Only a fragment of the error is checked, so the test survives changes to the rest of the
        // message.
        EXPECT_NE(manifest.error().find(c.expected), std::string::npos) << c.name << ": " << manifest.error();
    }
}

TEST(FetchVersionManifest, CachesTheBodyByteForByte) {
    TempDir data;
    test::FixtureServer server;
    // The trailing blank lines show the cache keeps the exact body rather than a reserialization,
    // and read_cached_manifest still accepts it.
    const auto body = test::version_manifest_json({{"1.21.1", "release", "2024-08-08T12:24:45+00:00"}}) + "\n\n";
    server.route(std::string(kVersionManifestPath), test::Reply::json(body));
    auto client = net::HttpClient::create().value();
    const auto cache = data / "version_manifest.json";
    auto manifest = fetch_version_manifest(client, server.url(kVersionManifestPath), cache, std::chrono::seconds(5));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->versions.at(0).id, "1.21.1");
    EXPECT_EQ(test::read_file(cache), body);
    EXPECT_TRUE(read_cached_manifest(cache));
}

TEST(FetchVersionManifest, KeepsTheCacheWhenTheAnswerIsNoManifest) {
    struct Case {
        std::string name;
        test::Reply reply;
    };
    const Case cases[] = {
        {"error page", test::Reply::text("<html>busy</html>", 503)},
        {"broken", test::Reply::json(test::manifest_with_missing_member())},
    };
    for (const auto& c : cases) {
        TempDir data;
        test::FixtureServer server;
        server.route(std::string(kVersionManifestPath), c.reply);
        test::write_file(data / "version_manifest.json", "old");
        auto client = net::HttpClient::create().value();
        EXPECT_FALSE(fetch_version_manifest(client, server.url(kVersionManifestPath), data / "version_manifest.json",
                                            std::chrono::seconds(5)))
            << c.name;
        EXPECT_EQ(test::read_file(data / "version_manifest.json"), "old") << c.name;
    }
}

TEST(FetchVersionManifest, GivesUpAtItsTimeOut) {
    TempDir data;
    test::FixtureServer server;
    auto reply = test::Reply::json(test::version_manifest_json(test::standard_manifest_versions()));
    // The server holds back its headers until released, so the 200 ms limit expires first.
    reply.stall_before_headers = test::stall_until_released();
    server.route(std::string(kVersionManifestPath), reply);
    auto client = net::HttpClient::create().value();
    EXPECT_FALSE(fetch_version_manifest(client, server.url(kVersionManifestPath), data / "version_manifest.json",
                                        std::chrono::milliseconds(200)));
    // Releasing the stall after the failed call lets the server finish; the fetch still wrote no
    // cache.
    server.release_stalls();
    EXPECT_FALSE(std::filesystem::exists(data / "version_manifest.json"));
}

TEST(ReadCachedManifest, IgnoresMissingBrokenAndNonUtf8Files) {
    TempDir data;
    EXPECT_FALSE(read_cached_manifest(data / "missing.json"));
    test::write_file(data / "broken.json", "{\"versions\":[");
    EXPECT_FALSE(read_cached_manifest(data / "broken.json"));
    // The 0xff byte is not valid UTF-8, so a file that is otherwise well-formed JSON is still
    // refused.
    test::write_file(data / "bytes.json", "{\"versions\":[],\"x\":\"\xff\"}");
    EXPECT_FALSE(read_cached_manifest(data / "bytes.json"));
}

}  // namespace
}  // namespace kelo::install
