/*
 * Tests the create_instance command through a headless back end whose endpoints point at a local
 * fixture server. Each test routes the Fabric loader-list path, calls the command with JSON
 * arguments, then checks the reply text, the files under the data folder and the launcher state's
 * selection. The cases cover choosing a loader version, passing a lookup failure on, starting
 * files that fail after the record is saved, a failed record write that leaves the id free, and
 * arguments refused before any request.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "instances/record/create_instance.h"
#include "support/fixture_server.h"
#include "support/headless_backend.h"
#include "support/loader_fixtures.h"

namespace kelo::instances {
namespace {

using kelo::test::read_file;

// The server is built first so the constructor can aim the back end's endpoints at it; members are
// destroyed in reverse order, so the back end goes before the server.
struct CommandFixture {
    kelo::test::FixtureServer server;
    core::headless::Backend b;

    CommandFixture() {
        b.app.endpoints = kelo::test::endpoints_at(server);
        add_create_instance_command(b.table);
    }
};

TEST(CreateInstanceCommand, LooksUpTheFabricLoaderAndSelectsTheInstance) {
    CommandFixture f;
    // Of 0.16.9, 0.16.10 and 0.17.0-beta.1, the expected record names 0.16.10: the beta is passed
    // over and the highest remaining version is taken.
    f.server.route("/v2/versions/loader/1.21.1",
                   kelo::test::Reply::json(kelo::test::meta_loader_list({"0.16.9", "0.16.10", "0.17.0-beta.1"})));
    auto reply = f.b.call("create_instance", R"({"id":"modded","baseVersion":"1.21.1","files":[["a.jar",[80,75]]]})");
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, R"("modded")");
    EXPECT_EQ(
        read_file(f.b.data / "instances" / "modded" / "instance.json"),
        R"({"gameVersion":"1.21.1","id":"modded","inheritsFrom":"1.21.1","loader":"fabric","loaderVersion":"0.16.10","name":"modded","type":"custom"})");
    // The file's bytes come as a JSON array of numbers; 80 and 75 are the characters P and K.
    EXPECT_EQ(read_file(f.b.data / "instances" / "modded" / "mods" / "a.jar"), "PK");
    EXPECT_EQ(Json::parse(f.b.call("get_launcher_state").text)["selectedVersionId"], "modded");
    EXPECT_EQ(f.server.requests().at(0).header("User-Agent"), "KeloLauncher/1.15.46");
}

TEST(CreateInstanceCommand, PassesTheLookupsFailureOn) {
    CommandFixture f;
    // With only a release candidate listed, no version qualifies, so the lookup fails.
    f.server.route("/v2/versions/loader/1.21.1",
                   kelo::test::Reply::json(kelo::test::meta_loader_list({"0.17.0-rc.1"})));
    // A null loader still leads to the Fabric lookup, as the expected message shows.
    auto reply = f.b.call("create_instance", R"({"id":"modded","baseVersion":"1.21.1","loader":null})");
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "Fabric no tiene loader compatible con Minecraft 1.21.1");
}

TEST(CreateInstanceCommand, StartingFilesThatCannotBeWrittenFailItAfterTheInstanceIsSaved) {
    CommandFixture f;
    const std::string too_long(300, 'n');
    // One file sits in a folder that does not exist and one has a 300-character name; both fail to
    // write, while kept.jar between them is still written.
    const Json body = {{"id", "modded"},
                       {"baseVersion", "1.21.1"},
                       {"loader", "vanilla"},
                       {"files", Json::array({Json::array({"missing-folder/mod.jar", Json::array({1})}),
                                              Json::array({"kept.jar", Json::array({80, 75})}),
                                              Json::array({too_long + ".jar", Json::array({2})})})}};
    auto reply = f.b.call("create_instance", body.dump());
    ASSERT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("Se creó la instancia modded, pero no se pudieron escribir estos archivos: "))
        << reply.text;
    EXPECT_NE(reply.text.find("missing-folder/mod.jar: "), std::string::npos) << reply.text;
    EXPECT_NE(reply.text.find(too_long + ".jar: "), std::string::npos) << reply.text;
    EXPECT_EQ(read_file(f.b.data / "instances" / "modded" / "mods" / "kept.jar"), "PK");
    EXPECT_TRUE(std::filesystem::exists(f.b.data / "instances" / "modded" / "instance.json"));
    EXPECT_EQ(Json::parse(f.b.call("get_launcher_state").text)["selectedVersionId"], "modded");
}

TEST(CreateInstanceCommand, AnUnwritableRecordLeavesTheIdFreeForTheRetry) {
    CommandFixture f;
    const auto record = f.b.data / "instances" / "modded" / "instance.json";
    bool blocked = false;
    // The first lookup puts a folder where the record goes; the retry finds the way clear.
    f.server.route("/v2/versions/loader/1.21.1", [&](const kelo::test::RecordedRequest&) {
        // Only the first call blocks the record path with a directory, so the second call can
        // write instance.json there.
        if (!blocked) std::filesystem::create_directories(record);
        blocked = true;
        return kelo::test::Reply::json(kelo::test::meta_loader_list({"0.16.10"}));
    });
    const std::string body = R"({"id":"modded","baseVersion":"1.21.1"})";
    auto failed = f.b.call("create_instance", body);
    ASSERT_FALSE(failed.ok);
    EXPECT_FALSE(std::filesystem::exists(f.b.data / "instances" / "modded"));
    EXPECT_FALSE(std::filesystem::exists(f.b.data / "versions" / "modded"));
    EXPECT_NE(Json::parse(f.b.call("get_launcher_state").text)["selectedVersionId"], "modded");

    auto retried = f.b.call("create_instance", body);
    ASSERT_TRUE(retried.ok) << retried.text;
    EXPECT_EQ(retried.text, R"("modded")");
    EXPECT_TRUE(std::filesystem::is_regular_file(record));
}

TEST(CreateInstanceCommand, RefusesArgumentsOfTheWrongShape) {
    CommandFixture f;
    // 256 does not fit in a byte, so the arguments are refused before any loader lookup is made.
    auto reply = f.b.call("create_instance", R"({"id":"a","baseVersion":"1.21.1","files":[["a.jar",[256]]]})");
    ASSERT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("invalid args `files` for command `create_instance`")) << reply.text;
    EXPECT_EQ(f.server.request_count(), 0u);
}

}  // namespace
}  // namespace kelo::instances
