/*
 * Tests loader version lookup against a local fixture HTTP server. Fabric reads /v2 meta lists and
 * quilt reads /v3. Forge reads the promotions file and neoforge reads the maven metadata. Each is
 * used both to pick a loader version for a game version and to list the game versions a loader
 * offers. Any other loader name answers empty without a request. Failures carry the transfer error
 * text, or a Spanish message naming the loader.
 */
#include <gtest/gtest.h>

#include "install/loaders/loader_versions.h"
#include "support/fixture_server.h"
#include "support/loader_fixtures.h"

namespace kelo::install {
namespace {

using test::FixtureServer;
using test::Reply;

// The request paths the fixture server must answer for forge and neoforge.
constexpr std::string_view kPromotions = "/net/minecraftforge/forge/promotions_slim.json";
constexpr std::string_view kNeoforge = "/releases/net/neoforged/neoforge/maven-metadata.xml";

// Members are built in declaration order: endpoints point at server, and services uses endpoints
// and client, so this order must stay.
struct Services {
    FixtureServer server;
    net::Endpoints endpoints = test::endpoints_at(server);
    net::HttpClient client = net::HttpClient::create().value();
    LoaderServices services{endpoints, client};

    Result<std::string> pick(std::string_view loader, std::string_view game) {
        return pick_loader_version(services, loader, game);
    }
    Result<std::vector<std::string>> games(std::string_view loader) { return loader_mc_versions(services, loader); }
};

// Trace: fabric skips 0.17.0-beta.2 and picks 0.16.10. Quilt skips the beta, and the duplicate
// 0.26.3 is harmless. Forge prefers recommended (47.3.0) and falls back to latest (43.4.0). For
// 1.18.2 the recommended value is a JSON number, and the call fails rather than take the latest.
// Neoforge picks 47.1.79 over 1.20.1-47.1.106, whose leading 1 compares lower. For 1.21.4 the
// later of two equal versions wins.
TEST(PickLoaderVersion, ChoosesTheHighestReleaseOfEachLoader) {
    Services s;
    s.server.route("/v2/versions/loader/1.21.1",
                   Reply::json(test::meta_loader_list({"0.16.9", "0.16.10", "0.15.11", "0.17.0-beta.2"})));
    s.server.route("/v3/versions/loader/1.21.1",
                   Reply::json(test::meta_loader_list({"0.26.4-beta.5", "0.26.3", "0.26.3"})));
    s.server.route(std::string(kPromotions), Reply::json(test::forge_promotions_json({
                                                 {"1.20.1-latest", "\"47.3.10\""},
                                                 {"1.20.1-recommended", "\"47.3.0\""},
                                                 {"1.19.2-latest", "\"43.4.0\""},
                                                 {"1.18.2-recommended", "40"},
                                                 {"1.18.2-latest", "\"40.2.0\""},
                                             })));
    s.server.route(std::string(kNeoforge), Reply::text(test::neoforge_metadata_xml({
                                               "1.20.1-47.1.106",
                                               "47.1.79",
                                               "21.0.167",
                                               "21.1.77",
                                               "21.1.5",
                                               "21.4.0",
                                               "21.4.0-beta",
                                           })));
    struct Case {
        std::string_view loader, game;
        std::string expected;
        // Defaults to a successful reply, so only failing cases set it.
        bool ok = true;
    };
    const Case cases[] = {
        {"fabric", "1.21.1", "0.16.10"},
        {"quilt", "1.21.1", "0.26.3"},
        {"forge", "1.20.1", "47.3.0"},
        {"forge", "1.19.2", "43.4.0"},
        {"forge", "1.18.2", "Forge no tiene versión compatible con Minecraft 1.18.2", false},
        {"forge", "1.16.5", "Forge no tiene versión compatible con Minecraft 1.16.5", false},
        {"neoforge", "1.20.1", "47.1.79"},
        {"neoforge", "1.21", "21.0.167"},
        {"neoforge", "1.21.1", "21.1.77"},
        {"neoforge", "1.21.4", "21.4.0-beta"},
        {"neoforge", "1.22", "NeoForge no tiene versión compatible con Minecraft 1.22", false},
        {"vanilla", "1.21.1", ""},
        {"Fabric", "1.21.1", ""},
        {"", "1.21.1", ""},
    };
    for (const auto& c : cases) {
        auto version = s.pick(c.loader, c.game);
        ASSERT_EQ(version.ok(), c.ok) << c.loader << " " << c.game;
        EXPECT_EQ(version.ok() ? *version : version.error(), c.expected) << c.loader << " " << c.game;
    }
}

// When only prereleases exist, or the body is not a list, the error names the loader and game
// version.
TEST(PickLoaderVersion, NamesTheLoaderWhenNoReleaseFits) {
    Services s;
    s.server.route("/v2/versions/loader/1.21.1",
                   Reply::json(test::meta_loader_list({"0.17.0-beta.1", "0.17.0-rc.2"})));
    s.server.route("/v3/versions/loader/1.21.1", Reply::json(R"({"not":"a list"})"));
    auto fabric = s.pick("fabric", "1.21.1");
    ASSERT_FALSE(fabric);
    EXPECT_EQ(fabric.error(), "Fabric no tiene loader compatible con Minecraft 1.21.1");
    auto quilt = s.pick("quilt", "1.21.1");
    ASSERT_FALSE(quilt);
    EXPECT_EQ(quilt.error(), "Quilt no tiene loader compatible con Minecraft 1.21.1");
}

// Loader names are matched case-sensitively, and no request reaches the server.
TEST(PickLoaderVersion, OtherNamesAskNothing) {
    Services s;
    for (std::string_view loader : {"vanilla", "Fabric", "NEOFORGE"}) {
        EXPECT_EQ(s.pick(loader, "1.21.1").value(), "");
        EXPECT_TRUE(s.games(loader).value().empty());
    }
    EXPECT_EQ(s.server.request_count(), 0u);
}

// The game version is percent-encoded as one path segment: space as %20, slash as %2F, question
// mark as %3F.
TEST(PickLoaderVersion, PutsTheGameVersionIntoThePathEncoded) {
    Services s;
    s.server.route_prefix("/v2/versions/loader/", [](const test::RecordedRequest&) {
        return Reply::json(test::meta_loader_list({"0.16.10"}));
    });
    ASSERT_TRUE(s.pick("fabric", "1.21 pre/1?x"));
    EXPECT_EQ(s.server.requests().at(0).target, "/v2/versions/loader/1.21%20pre%2F1%3Fx");
}

// Transfer errors pass through unchanged. Fabric's 404 reports status and URL. Forge's malformed
// JSON reports a decoding error. Neoforge's listing fails on 404 because no route was set.
TEST(PickLoaderVersion, PassesTransferFailuresOnUnprefixed) {
    Services s;
    s.server.route("/v2/versions/loader/1.21.1", Reply::text("gone", 404));
    s.server.route(std::string(kPromotions), Reply::json("{not json"));
    auto missing = s.pick("fabric", "1.21.1");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "HTTP status client error (404 Not Found) for url (" +
                                   s.server.url("/v2/versions/loader/1.21.1") + ")");
    auto broken = s.pick("forge", "1.20.1");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("error decoding response body: ")) << broken.error();
    auto neoforge = s.games("neoforge");
    ASSERT_FALSE(neoforge);
    EXPECT_TRUE(neoforge.error().find("404 Not Found") != std::string::npos) << neoforge.error();
}

// Fabric lists stable versions in order and keeps duplicates. Quilt drops an element with no
// stable field. Forge yields "1.20" before "1.20.1" and lists each only once, though 1.20.1 has
// two keys. For neoforge, 19.0.1 and abc are dropped, and the two 1.20.1 entries give one result,
// highest first here.
TEST(LoaderMcVersions, ListsWhatEachLoaderOffers) {
    Services s;
    s.server.route(
        "/v2/versions/game",
        Reply::json(test::meta_game_list({{"1.21.1", true}, {"24w14a", false}, {"1.20.1", true}, {"1.21.1", true}})));
    s.server.route("/v3/versions/game", Reply::json(R"([{"version":"1.21","stable":true},{"version":"1.20"}])"));
    s.server.route(std::string(kPromotions), Reply::json(test::forge_promotions_json({
                                                 {"1.20.1-latest", "\"47.3.10\""},
                                                 {"1.20.1-recommended", "\"47.3.0\""},
                                                 {"1.20-latest", "\"46.0.14\""},
                                             })));
    s.server.route(std::string(kNeoforge), Reply::text(test::neoforge_metadata_xml({
                                               "20.4.1",
                                               "21.1.5",
                                               "21.1.77",
                                               "47.1.3",
                                               "1.20.1-47.1.106",
                                               "19.0.1",
                                               "abc",
                                           })));
    struct Case {
        std::string_view loader;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"fabric", {"1.21.1", "1.20.1", "1.21.1"}},
        {"quilt", {"1.21"}},
        {"forge", {"1.20", "1.20.1"}},
        {"neoforge", {"1.21.1", "1.20.4", "1.20.1"}},
    };
    for (const auto& c : cases) {
        auto games = s.games(c.loader);
        ASSERT_TRUE(games) << c.loader << ": " << games.error();
        EXPECT_EQ(*games, c.expected) << c.loader;
    }
}

// Element text is taken verbatim, with spaces and entities, and a final unterminated element is
// ignored.
TEST(NeoforgeVersions, TakesEveryVersionElementAsWritten) {
    Services s;
    s.server.route(std::string(kNeoforge),
                   Reply::text("<version> 21.1.1 </version><version>a&amp;b</version><version>21.1.2"));
    auto versions = neoforge_versions(s.services);
    ASSERT_TRUE(versions) << versions.error();
    EXPECT_EQ(*versions, (std::vector<std::string>{" 21.1.1 ", "a&amp;b"}));
}

}  // namespace
}  // namespace kelo::install
