// Modpacks through the real command table, from fixture archives to an instance that the
// version list shows and that launches FakeGame.
#include <gtest/gtest.h>

#include "base/digest.h"
#include "base/json.h"
#include "support/fake_game.h"
#include "support/fake_game_version.h"
#include "support/modpack_fixtures.h"
#include "wired_backend.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using kelo::test::FakeGameVersion;
using kelo::test::system_java;

// The launch-progress payload that marks the game's end, which launch() waits for.
const Json kPackFinished = {{"status", "finished"}, {"progress", 0.0}, {"detail", nullptr}};

// The mirror with FakeGame's version, and the pack server as content service and file host.
struct PackBackend {
    // Declared before b because b is built from service.base_url(), and members are initialised in
    // declaration order.
    kelo::test::PackServer service;
    wired::WiredBackend b{service.base_url()};
    // Built after b because it serves the FakeGame version into b's mirror.
    FakeGameVersion version = kelo::test::serve_fake_game_version(b.mirror);

    PackBackend() {
        // The lock is held only inside the constructor body, while the java path and 1024 of
        // memory are written.
        auto settings = b.state.launcher_state.lock();
        (**settings).javaPath = system_java();
        (**settings).memoryAmount = 1024;
    }

    // The entry of `id` in the version list, or null.
    Json listed(const std::string& id) {
        const auto reply = b.call("get_versions");
        EXPECT_TRUE(reply.ok) << reply.text;
        for (const auto& entry : Json::parse(reply.text))
            if (entry["id"] == id) return entry;
        return nullptr;
    }

    // Launches `id` offline and gives FakeGame's output lines.
    std::vector<std::string> launch(const std::string& id) {
        const auto added = b.call("add_offline_profile", {{"username", "Steve"}});
        EXPECT_TRUE(added.ok) << added.text;
        // add_offline_profile replies with the profile list, and the new profile is taken as its
        // last entry.
        const std::string profile = Json::parse(added.text).back()["id"].get<std::string>();
        const auto launched = b.call("launch_game", {{"versionId", id}, {"profileId", profile}});
        EXPECT_TRUE(launched.ok) << launched.text;
        if (!launched.ok) return {};
        // Waiting for "finished" makes sure every minecraft-log line has been recorded before they
        // are collected.
        EXPECT_TRUE(b.events.wait_for("launch-progress", kPackFinished));
        std::vector<std::string> lines;
        for (const auto& [name, payload] : b.events.events())
            if (name == "minecraft-log") lines.push_back(payload.get<std::string>());
        return lines;
    }
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ModpackE2e, AnImportedMrpackIsListedSelectedAndLaunchesWithItsFiles) {
    PackBackend p;
    const std::string mod = "a mod jar";
    const Json index = {
        {"formatVersion", 1},
        {"name", "Fake Pack"},
        {"dependencies", {{"minecraft", std::string(FakeGameVersion::id)}}},
        {"files", {kelo::test::modrinth_file("mods/mod.jar", p.service.put_file("mod.jar", mod), mod)}}};
    const std::string archive = kelo::test::mrpack(
        index,
        {{"overrides/fakegame.txt", "print from the pack\nexit 0\n"}, {"client-overrides/config/c.txt", "client"}});
    Json numbers = Json::array();
    // The archive goes in as a JSON array of byte values from 0 to 255, read through unsigned char
    // so no value is negative.
    for (unsigned char byte : archive) numbers.push_back(byte);
    const auto imported = p.b.call("import_modpack", {{"fileName", "Fake Pack.mrpack"}, {"fileBytes", numbers}});
    ASSERT_TRUE(imported.ok) << imported.text;
    // The instance id comes from the file name: "Fake Pack.mrpack" becomes "fake-pack".
    EXPECT_EQ(imported.text, "\"fake-pack\"");

    const Json entry = p.listed("fake-pack");
    ASSERT_FALSE(entry.is_null());
    EXPECT_EQ(entry["isLocal"], true);
    // Importing a pack also selects it as the launcher's version.
    EXPECT_EQ(Json::parse(p.b.call("get_launcher_state").text)["selectedVersionId"], "fake-pack");
    const fs::path instance = p.b.data / "instances/fake-pack";
    EXPECT_EQ(kelo::test::read_file(instance / "mods/mod.jar"), mod);
    EXPECT_EQ(kelo::test::read_file(instance / "config/c.txt"), "client");

    const auto lines = p.launch("fake-pack");
    EXPECT_TRUE(has(lines, "from the pack"));
    // FakeGame reports its working directory, which must be the instance. The path is
    // canonicalised so that symlinks in the temporary path do not break the comparison.
    EXPECT_TRUE(has(lines, "cwd: " + fs::canonical(instance).string()));
}

TEST(ModpackE2e, ACatalogueCurseForgePackInstallsResolvesItsModsAndLaunches) {
    PackBackend p;
    const std::string jar = "curse mod";
    // Answers the manifest's projectID 100 / fileID 200 with the mod's URL, the name to store it
    // under and its sha1.
    p.service.put_resolve(100, 200,
                          kelo::test::Reply::json(Json{
                              {"download_url", p.service.put_file("cf/mod.jar", jar)},
                              {"file_name", "cf-mod.jar"},
                              {"sha1", sha1_hex(jar)}}.dump()));
    const Json manifest = {
        {"minecraft", {{"version", std::string(FakeGameVersion::id)}, {"modLoaders", Json::array()}}},
        {"name", "Curse Pack"},
        {"files", {{{"projectID", 100}, {"fileID", 200}, {"required", true}}}}};
    const std::string url = p.service.put_file(
        "curse.zip",
        kelo::test::curseforge_zip(manifest, {{"overrides/fakegame.txt", "print curse pack\nexit 0\n"}}));
    // Project "77" has the single version "f1", which is the one install_modpack takes when
    // versionId is null.
    p.service.put_versions("curseforge", "77",
                           {{"versions", {{{"id", "f1"}, {"download_url", url}, {"file_name", "Curse Pack.zip"}}}}});

    const auto installed =
        p.b.call("install_modpack", {{"provider", "curseforge"}, {"projectId", "77"}, {"versionId", nullptr}});
    ASSERT_TRUE(installed.ok) << installed.text;
    // The id comes from the manifest's name, "Curse Pack".
    EXPECT_EQ(installed.text, "\"curse-pack\"");
    EXPECT_FALSE(p.listed("curse-pack").is_null());
    // The mod is stored under the resolved file_name, not under the name in its URL.
    EXPECT_EQ(kelo::test::read_file(p.b.data / "instances/curse-pack/mods/cf-mod.jar"), jar);
    EXPECT_TRUE(has(p.launch("curse-pack"), "curse pack"));
}

}  // namespace
}  // namespace kelo::app
