/*
 * Tests commands that add_version_commands registers on a headless backend against a fixture
 * server. It covers the version list, loader version resolution, loader game version lists and
 * Java installation listing. Replies are compared as JSON text.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "install/version_commands.h"
#include "install/versions/version_manifest.h"
#include "support/fake_java.h"
#include "support/fixture_server.h"
#include "support/headless_backend.h"
#include "support/loader_fixtures.h"
#include "support/manifest_fixtures.h"

namespace kelo::install {
namespace {

using kelo::test::Reply;
using kelo::test::write_file;

// Bundles the fixture server, a backend whose endpoints point at it, and a temporary machine
// folder. The Java search factory gets the backend's data folder, looks only in machine/jvm, and
// uses a PATH that names a missing folder.
struct CommandFixture {
    kelo::test::FixtureServer server;
    core::headless::Backend b;
    kelo::test::TempDir machine;  // the only place the Java search looks

    CommandFixture() {
        b.app.endpoints = kelo::test::endpoints_at(server);
        add_version_commands(b.table, [this](const std::filesystem::path& data_dir) {
            JavaSearch search;
            search.data_dir = data_dir;
            search.system_folders = {machine / "jvm"};
            search.path = (machine / "no-path").string();
            return search;
        });
    }
};

TEST(GetVersionsCommand, AnswersTheListWithItsMembersInOrder) {
    CommandFixture f;
    f.server.route(std::string(kVersionManifestPath),
                   Reply::json(kelo::test::version_manifest_json(kelo::test::standard_manifest_versions())));
    write_file(f.b.data / "instances" / "pack" / "instance.json", R"({"name":"Pack","inheritsFrom":"1.20.1"})");
    // The release filter is turned off first, so the experiment entry appears in the list.
    ASSERT_TRUE(f.b.call("update_launcher_state", R"({"newState":{"releaseFilter":false}})").ok);

    auto reply = f.b.call("get_versions");
    ASSERT_TRUE(reply.ok) << reply.text;
    // The local instance comes first, with its name from instance.json and a null releaseTime.
    // Keys appear in this fixed order.
    EXPECT_EQ(
        reply.text,
        R"([{"id":"pack","type":"instance","isLocal":true,"releaseTime":null,"name":"Pack"},)"
        R"({"id":"23w13a_or_b","type":"experiment","isLocal":false,"releaseTime":"2023-04-01T00:00:00+00:00","name":null}])");
    // Fetching the list also stores the manifest in the data folder.
    EXPECT_TRUE(std::filesystem::exists(f.b.data / "version_manifest.json"));
}

TEST(LoaderCommands, ResolveAVersionAndListGameVersions) {
    CommandFixture f;
    f.server.route("/v3/versions/loader/1.21.1", Reply::json(kelo::test::meta_loader_list({"0.26.3", "0.26.4"})));
    f.server.route("/v2/versions/game",
                   Reply::json(kelo::test::meta_game_list({{"1.21.1", true}, {"24w14a", false}})));

    // Quilt resolves to the highest release, 0.26.4. Fabric lists only the stable game version,
    // and vanilla answers an empty list.
    auto resolved = f.b.call("resolve_loader_version", R"({"loader":"quilt","mcVersion":"1.21.1"})");
    ASSERT_TRUE(resolved.ok) << resolved.text;
    EXPECT_EQ(resolved.text, R"("0.26.4")");
    auto games = f.b.call("get_loader_mc_versions", R"({"loader":"fabric"})");
    ASSERT_TRUE(games.ok) << games.text;
    EXPECT_EQ(games.text, R"(["1.21.1"])");
    EXPECT_EQ(f.b.call("get_loader_mc_versions", R"({"loader":"vanilla"})").text, "[]");

    // Forge has no route here, so the 404 text reaches the reply. A missing mcVersion is refused
    // before any lookup.
    auto missing = f.b.call("get_loader_mc_versions", R"({"loader":"forge"})");
    ASSERT_FALSE(missing.ok);
    EXPECT_NE(missing.text.find("404 Not Found"), std::string::npos) << missing.text;
    auto refused = f.b.call("resolve_loader_version", R"({"loader":"quilt"})");
    ASSERT_FALSE(refused.ok);
    EXPECT_TRUE(refused.text.starts_with("invalid args `mcVersion` for command `resolve_loader_version`"))
        << refused.text;
}

// "." and ".." are sent as %2E and %2E%2E, so exactly one request arrives, and its decoded path
// still ends in the dot segment instead of being collapsed. The call fails because no route
// answers it.
TEST(LoaderCommands, DotSegmentsInTheGameVersionStayInTheRequestedPath) {
    const char* cases[] = {"..", "."};
    for (const char* game : cases) {
        SCOPED_TRACE(game);
        CommandFixture f;
        const auto resolved =
            f.b.call("resolve_loader_version", Json{{"loader", "fabric"}, {"mcVersion", game}}.dump());
        EXPECT_FALSE(resolved.ok);
        ASSERT_EQ(f.server.request_count(), 1u);
        const auto request = f.server.requests().at(0);
        EXPECT_EQ(request.target,
                  std::string("/v2/versions/loader/") + (game == std::string("..") ? "%2E%2E" : "%2E"));
        EXPECT_EQ(request.path, std::string("/v2/versions/loader/") + game);
    }
}

TEST(ListJavaInstallationsCommand, ListsWhatTheSearchFinds) {
    CommandFixture f;
    // With no runtime present the list is empty. After a fake runtime is written, its bin/java
    // path and version line are reported.
    EXPECT_EQ(f.b.call("list_java_installations").text, "[]");
    kelo::test::write_fake_runtime(f.machine / "jvm" / "jdk-21", "21.0.2");
    auto reply = f.b.call("list_java_installations");
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, R"([{"path":")" + (f.machine / "jvm" / "jdk-21" / "bin" / "java").string() +
                              R"(","version":"openjdk version \"21.0.2\" 2024-01-16"}])");
}

}  // namespace
}  // namespace kelo::install
