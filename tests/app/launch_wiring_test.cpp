#include <gtest/gtest.h>

#include <algorithm>

#include "app/command_table.h"
#include "app/services.h"
#include "base/json.h"
#include "support/fake_credential_store.h"
#include "support/fake_java.h"
#include "support/headless_backend.h"
#include "support/install_mirror.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

// The real command table over a temporary data folder, every host served by the mirror.
struct WiredBackend {
    kelo::test::TempDir dir;
    fs::path data = dir / ".kelo";
    kelo::test::InstallMirror mirror{dir / "work"};
    core::test::RecordingEvents events;
    kelo::test::RecordingOpener opener;
    core::StartupClock startup{std::chrono::steady_clock::now()};
    core::AppState state{data, core::LauncherState{}};
    core::AppHandle app{data, mirror.endpoints(), events, nullptr, opener, nullptr, startup,
                        [] { return std::optional<std::uint64_t>(core::test::kEightGiB); }};
    std::unique_ptr<AppServices> services = std::make_unique<AppServices>();
    core::CommandTable table;
    core::test::ThreadSpawner threads;  // last: its tasks end before what they use goes

    WiredBackend() {
        app.spawn = threads.spawn();
        services->credentials = std::make_unique<kelo::test::FakeCredentialStore>();
        table = build_command_table(data, mirror.endpoints(), *services);
    }

    core::CommandReply call(std::string name, const Json& body = Json::object()) {
        auto answer = std::make_shared<std::promise<core::CommandReply>>();
        auto future = answer->get_future();
        core::Invocation invocation{name, core::CallBody{body.dump(), false},
                                    [answer](core::CommandReply reply) { answer->set_value(std::move(reply)); }};
        EXPECT_TRUE(core::dispatch_command(table, state, app, std::move(invocation))) << name;
        return future.get();
    }
};

TEST(LaunchWiring, UnknownProfileEndsTheLaunchAndClearsTheRunningFlag) {
    WiredBackend b;
    ASSERT_TRUE(b.call("add_offline_profile", {{"username", "Steve"}}).ok);

    const auto launched = b.call("launch_game", {{"versionId", "1.20.1"}, {"profileId", "nobody"}});
    EXPECT_FALSE(launched.ok);
    EXPECT_EQ(launched.text, "Profile not found");

    const auto running = b.call("is_game_running");
    ASSERT_TRUE(running.ok);
    EXPECT_EQ(running.text, "false");
}

TEST(LaunchWiring, LaunchesTheMirrorsModernVersionWithTheConfiguredJava) {
    WiredBackend b;
    const fs::path java = b.dir / "jdk" / "bin" / "java";
    const fs::path runs = b.dir / "java-runs.txt";
    kelo::test::write_fake_java(java, {kelo::test::java_version_output("17.0.9"), "", 0, runs});
    (**b.state.launcher_state.lock()).javaPath = java.string();
    ASSERT_TRUE(b.call("add_offline_profile", {{"username", "Steve"}}).ok);
    const Json profiles = Json::parse(b.call("get_profiles").text);
    ASSERT_EQ(profiles.size(), 1u);

    const std::string version(kelo::test::MirrorIds::modern);
    const auto launched = b.call("launch_game", {{"versionId", version}, {"profileId", profiles[0]["id"]}});
    ASSERT_TRUE(launched.ok) << launched.text;
    EXPECT_EQ(launched.text, "null");

    EXPECT_TRUE(fs::is_regular_file(b.data / "versions" / version / (version + ".jar")));
    EXPECT_TRUE(fs::is_directory(b.data / "libraries"));
    EXPECT_TRUE(fs::is_directory(b.data / "assets" / "indexes"));
    std::vector<std::string> statuses;
    for (const auto& [event, payload] : b.events.events())
        if (event == "launch-progress") statuses.push_back(payload["status"].get<std::string>());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "installing_libraries"), statuses.end());
    // The game may already have ended, so "finished" can follow "success".
    const auto success = std::find(statuses.begin(), statuses.end(), "success");
    ASSERT_NE(success, statuses.end());
    for (auto it = success + 1; it != statuses.end(); ++it) EXPECT_EQ(*it, "finished");
    // The sessions are joined here, once the game has ended.
    b.services.reset();
    const std::string log = kelo::test::read_file(runs);
    EXPECT_TRUE(log.starts_with("-version\n")) << log;
    EXPECT_NE(log.find("Steve"), std::string::npos) << log;
}

}  // namespace
}  // namespace kelo::app
