/*
 * Tests that build a throwaway data folder of instance and version folders, then check the version
 * list that merges a fixed manifest with local entries under given filters, and the get_versions
 * path that reads a cached manifest, fetches or refreshes it and falls back to installed entries.
 * add_instance and add_version_folder set up the disk; list_for turns the standard manifest
 * fixture into entries and passes them, with the local entries and the installed base versions, to
 * arrange_version_list; summary flattens the result into comparable strings. ListFixture queues
 * background tasks in a deque rather than running them, so a test decides when a refresh happens.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "base/json.h"
#include "install/versions/game_version_list.h"
#include "install/versions/installed_versions.h"
#include "support/fixture_server.h"
#include "support/manifest_fixtures.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

using test::TempDir;
using test::write_file;

// Creates the instance folder even when document is nullopt, so a test can have an instance with
// no instance.json at all.
void add_instance(const TempDir& data, const std::string& id, std::optional<std::string> document) {
    std::filesystem::create_directories(data / "instances" / id);
    if (document) write_file(data / "instances" / id / "instance.json", *document);
}

// The document goes to <id>/<id>.json and holds only an id member; with_document false leaves an
// empty folder, which the list cases expect to be skipped.
void add_version_folder(const TempDir& data, const std::string& id, bool with_document = true) {
    std::filesystem::create_directories(data / "versions" / id);
    if (with_document) write_file(data / "versions" / id / (id + ".json"), "{\"id\":\"" + id + "\"}");
}

// "id type" per entry, with "*" for present ones.
std::vector<std::string> summary(const std::vector<GameVersionEntry>& entries) {
    std::vector<std::string> lines;
    // For example a present release 1.21.4 becomes "1.21.4 release *", a manifest-only one "1.21.4
    // release".
    for (const auto& e : entries) lines.push_back(e.id + " " + e.type + (e.isLocal ? " *" : ""));
    return lines;
}

std::vector<GameVersionEntry> list_for(const TempDir& data, const VersionFilters& filters) {
    MojangManifest manifest;
    for (const auto& v : test::standard_manifest_versions())
        manifest.versions.push_back({v.id, v.type, v.releaseTime});
    // The same base set goes both to local_version_entries and to arrange_version_list, so both
    // steps judge bases from one reading of the instances.
    const auto bases = installed_game_versions(data.path());
    return arrange_version_list(manifest_entries(manifest), local_version_entries(data.path(), bases), bases,
                                filters);
}

TEST(GameVersionList, FollowsTheMatchingFilteringAndOrderRules) {
    struct Case {
        std::string name;
        std::function<void(const TempDir&)> setup;
        VersionFilters filters;
        std::vector<std::string> expected;
    };
    // The flags are positional; going by the cases below, the first admits releases, the second
    // snapshots and the third the old_beta and old_alpha entries.
    const VersionFilters releases{true, false, false};
    const VersionFilters nothing{false, false, false};
    // The experiment 23w13a_or_b shows up in every case below, even under `nothing`, so no flag
    // filters it out.
    const std::vector<std::string> default_list = {"1.21.4 release", "1.21.1 release", "1.20.1 release",
                                                   "23w13a_or_b experiment", "1.16.5 release"};
    const Case cases[] = {
        {"an empty data folder", [](const TempDir&) {}, releases, default_list},
        {"loader folders are never listed",
         [](const TempDir& d) {
             // Loader folders carry their documents, so they are left out by their names rather
             // than for lacking a file.
             for (auto id : {"fabric-loader-0.16.10-1.21.1", "quilt-loader-0.26.4-1.21.1", "forge-1.20.1-47.3.0",
                             "neoforge-21.1.77"})
                 add_version_folder(d, id);
         },
         releases, default_list},
        {"a base version folder is no local entry and keeps its manifest entry unmarked",
         [](const TempDir& d) {
             add_version_folder(d, "1.20.1");
             // inheritsFrom names the base here, not the gameVersion 1.19; the expected list shows
             // 1.20.1 neither as a local entry nor, under `nothing`, as a manifest entry.
             add_instance(d, "pack", R"({"name":"My pack","inheritsFrom":"1.20.1","gameVersion":"1.19"})");
             add_version_folder(d, "pack");
         },
         nothing,
         {"pack instance *", "23w13a_or_b experiment"}},
        {"a hand-installed version is present and never filtered",
         [](const TempDir& d) { add_version_folder(d, "1.21.4"); },
         nothing,
         {"1.21.4 release *", "23w13a_or_b experiment"}},
        {"an instance named like a manifest version stands as that version",
         [](const TempDir& d) { add_instance(d, "1.21.1", R"({"gameVersion":"1.16.5"})"); },
         nothing,
         {"1.21.1 release *", "23w13a_or_b experiment"}},
        {"unless that version is also a base",
         [](const TempDir& d) { add_instance(d, "1.21.1", R"({"gameVersion":"1.21.1"})"); },
         nothing,
         {"23w13a_or_b experiment"}},
        {"snapshots only",
         [](const TempDir& d) {
             // 1.21.1 becomes a base through the instance and drops out, while the hand-installed
             // 1.21.4 stays as a present release although releases are filtered off.
             add_version_folder(d, "1.21.4");
             add_instance(d, "modded", R"({"inheritsFrom":"1.21.1"})");
         },
         {false, true, false},
         {"modded instance *", "1.21.4 release *", "24w14a snapshot", "23w13a_or_b experiment"}},
        {"legacy only",
         [](const TempDir&) {},
         {false, false, true},
         {"23w13a_or_b experiment", "b1.7.3 old_beta", "a1.2.6 old_alpha"}},
        {"a version folder without its document is not listed",
         [](const TempDir& d) {
             add_version_folder(d, "custom", false);
             // other.json shows that only the document named after the folder makes a local entry.
             write_file(d / "versions" / "custom" / "other.json", "{}");
         },
         nothing,
         {"23w13a_or_b experiment"}},
        {"a version folder with its document is a local entry",
         [](const TempDir& d) { add_version_folder(d, "custom"); },
         nothing,
         {"custom local *", "23w13a_or_b experiment"}},
        {"an empty inheritsFrom is no base, even with a gameVersion",
         [](const TempDir& d) {
             add_version_folder(d, "1.21.4");
             // An empty inheritsFrom makes no base and gameVersion is not used in its place, so
             // 1.21.4 is still listed as present.
             add_instance(d, "x", R"({"inheritsFrom":"","gameVersion":"1.21.4"})");
         },
         nothing,
         {"x instance *", "1.21.4 release *", "23w13a_or_b experiment"}},
        {"an inheritsFrom of another type leaves gameVersion",
         [](const TempDir& d) {
             add_version_folder(d, "1.21.4");
             // A non-string inheritsFrom counts as absent, so gameVersion 1.21.4 becomes the base
             // and 1.21.4 disappears from the list.
             add_instance(d, "x", R"({"inheritsFrom":7,"gameVersion":"1.21.4"})");
         },
         nothing,
         {"x instance *", "23w13a_or_b experiment"}},
    };
    // A fresh TempDir per case keeps one setup from leaking into the next; the case name tags any
    // failure.
    for (const auto& c : cases) {
        TempDir data;
        c.setup(data);
        EXPECT_EQ(summary(list_for(data, c.filters)), c.expected) << c.name;
    }
}

// Order of naming, per these cases: a string name in instance.json wins even when empty; a
// non-string name or no document gives the id; unparsable instance.json falls through to
// versions/box/box.json; parsable JSON that is not an object ("[1]") gives the id without reading
// the version document.
TEST(GameVersionList, NamesInstancesByTheirDocument) {
    struct Case {
        std::optional<std::string> instance_json;
        std::optional<std::string> version_json;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"name":"Survival"})", std::nullopt, "Survival"},
        {R"({"name":""})", std::nullopt, ""},
        {R"({"name":5})", std::nullopt, "box"},
        {"not json", R"({"name":"From the version"})", "From the version"},
        {std::nullopt, std::nullopt, "box"},
        {"[1]", R"({"name":"unused"})", "box"},
    };
    for (const auto& c : cases) {
        TempDir data;
        add_instance(data, "box", c.instance_json);
        if (c.version_json) write_file(data / "versions" / "box" / "box.json", *c.version_json);
        // An empty base set keeps the instance from being dropped as a base.
        auto local = local_version_entries(data.path(), {});
        ASSERT_EQ(local.size(), 1u);
        EXPECT_EQ(local[0].name, c.expected) << c.instance_json.value_or("(none)");
        // Local instances serialize with a null releaseTime and with name as the last member.
        EXPECT_EQ(to_json(local[0]).dump(),
                  R"({"id":"box","type":"instance","isLocal":true,"releaseTime":null,"name":)" +
                      Json(c.expected).dump() + "}");
    }
}

// sources is declared after data and server because its initializer reads data.path() and
// server.url(); members initialize in declaration order.
struct ListFixture {
    TempDir data;
    test::FixtureServer server;
    std::deque<std::function<void()>> spawned;
    // The spawn callback only queues the task, so nothing runs in the background unless a test
    // calls it.
    VersionListSources sources{data.path(), net::HttpClient::create().value(), server.url(kVersionManifestPath),
                               [this](std::function<void()> task) { spawned.push_back(std::move(task)); }};

    Result<std::vector<GameVersionEntry>> list(VersionFilters filters = {true, true, true}) {
        // The settings callback here never fails; the default turns all three filters on.
        return get_versions(sources, [filters]() -> Result<VersionFilters> { return filters; });
    }
};

TEST(GetVersions, ACachedManifestAnswersAtOnceAndIsRefreshedBehind) {
    ListFixture f;
    write_file(f.data / "version_manifest.json",
               test::version_manifest_json({{"1.20.1", "release", "2023-06-12T13:25:51+00:00"}}));
    const auto fresh = test::version_manifest_json({{"1.21.1", "release", "2024-08-08T12:24:45+00:00"}});
    f.server.route(std::string(kVersionManifestPath), test::Reply::json(fresh));

    auto first = f.list();
    ASSERT_THAT(first, IsOk());
    EXPECT_EQ(summary(*first), std::vector<std::string>{"1.20.1 release"});
    EXPECT_EQ(first->at(0).releaseTime, "2023-06-12T13:25:51+00:00");
    // No request proves the first answer came from the cache alone, with the refresh left queued.
    EXPECT_EQ(f.server.request_count(), 0u);
    ASSERT_EQ(f.spawned.size(), 1u);

    // Running the queued task performs the refresh, which overwrites the cache with the served
    // body, and the next list call reads that new cache.
    f.spawned.front()();
    EXPECT_EQ(test::read_file(f.data / "version_manifest.json"), fresh);
    auto second = f.list();
    ASSERT_TRUE(second);
    EXPECT_EQ(summary(*second), std::vector<std::string>{"1.21.1 release"});
}

TEST(GetVersions, WithoutAUsableCacheFetchesDirectlyAndStoresIt) {
    // Both a missing cache and a truncated one ("{\"versions\":[") lead to a direct fetch that is
    // stored, with no refresh queued.
    for (std::optional<std::string> cache :
         {std::optional<std::string>(), std::optional<std::string>("{\"versions\":[")}) {
        ListFixture f;
        if (cache) write_file(f.data / "version_manifest.json", *cache);
        const auto body = test::version_manifest_json({{"1.21.1", "release", "2024-08-08T12:24:45+00:00"}});
        f.server.route(std::string(kVersionManifestPath), test::Reply::json(body));
        auto list = f.list();
        ASSERT_TRUE(list);
        EXPECT_EQ(summary(*list), std::vector<std::string>{"1.21.1 release"});
        EXPECT_EQ(test::read_file(f.data / "version_manifest.json"), body);
        EXPECT_TRUE(f.spawned.empty());
    }
}

TEST(GetVersions, WithoutNetworkListsOnlyWhatIsInstalled) {
    ListFixture f;
    // Nothing serves this loopback port, so the fetch fails; the list still succeeds with the
    // installed instance only and no cache file is written.
    f.sources.manifest_url = "http://127.0.0.1:1/mc/game/version_manifest_v2.json";
    add_instance(f.data, "pack", R"({"inheritsFrom":"1.20.1"})");
    auto list = f.list();
    ASSERT_TRUE(list);
    EXPECT_EQ(summary(*list), std::vector<std::string>{"pack instance *"});
    EXPECT_FALSE(std::filesystem::exists(f.data / "version_manifest.json"));
}

TEST(GetVersions, TheSettingsLockFailureIsTheOnlyFailure) {
    ListFixture f;
    // Only a failing settings callback fails get_versions, and its message comes back unchanged.
    auto list = get_versions(
        f.sources, []() -> Result<VersionFilters> { return fail("poisoned lock: another task failed inside"); });
    ASSERT_THAT(list, FailsWith("poisoned lock: another task failed inside"));
}

}  // namespace
}  // namespace kelo::install
