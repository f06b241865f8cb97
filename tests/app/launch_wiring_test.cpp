/*
 * Drives launch_game through WiredBackend's command table with a fake java that records each run's
 * arguments. An unknown profile must fail and leave the game flagged as not running. A modern
 * mirror version must install its jar, libraries and asset indexes, emit launch-progress statuses
 * up to "success", and run java with the offline username. The last test delays some stage reports
 * and checks that each still lands between its own step's status and the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/json.h"
#include "support/fake_java.h"
#include "wired_backend.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

using wired::WiredBackend;

TEST(LaunchWiring, UnknownProfileEndsTheLaunchAndClearsTheRunningFlag) {
    WiredBackend b;
    ASSERT_TRUE(b.call("add_offline_profile", {{"username", "Steve"}}).ok);

    const auto launched = b.call("launch_game", {{"versionId", "1.20.1"}, {"profileId", "nobody"}});
    EXPECT_FALSE(launched.ok);
    EXPECT_EQ(launched.text, "Profile not found");

    // The failed launch must clear the running flag, not leave it set.
    const auto running = b.call("is_game_running");
    ASSERT_TRUE(running.ok);
    EXPECT_EQ(running.text, "false");
}

TEST(LaunchWiring, LaunchesTheMirrorsModernVersionWithTheConfiguredJava) {
    WiredBackend b;
    const fs::path java = b.dir / "jdk" / "bin" / "java";
    const fs::path runs = b.dir / "java-runs.txt";
    // The fake java answers with a 17.0.9 version output and exit code 0, and appends each run's
    // arguments to runs.
    kelo::test::write_fake_java(java, {kelo::test::java_version_output("17.0.9"), "", 0, runs});
    (**b.state.launcher_state.lock()).javaPath = java.string();
    ASSERT_TRUE(b.call("add_offline_profile", {{"username", "Steve"}}).ok);
    const Json profiles = Json::parse(b.call("get_profiles").text);
    ASSERT_EQ(profiles.size(), 1u);

    const std::string version(kelo::test::MirrorIds::modern);
    // The id is the one add_offline_profile generated, read back from get_profiles.
    const auto launched = b.call("launch_game", {{"versionId", version}, {"profileId", profiles[0]["id"]}});
    ASSERT_TRUE(launched.ok) << launched.text;
    // A successful launch command returns no value, which serialises as "null".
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
    // Once "success" is seen, the only status allowed after it is "finished".
    for (auto it = success + 1; it != statuses.end(); ++it) EXPECT_EQ(*it, "finished");
    // The sessions are joined here, once the game has ended.
    b.app.reset();
    // The log is read after the reset so that every java run has been recorded. The version probe
    // must come first, then a run carrying the username "Steve".
    const std::string log = kelo::test::read_file(runs);
    EXPECT_TRUE(log.starts_with("-version\n")) << log;
    EXPECT_NE(log.find("Steve"), std::string::npos) << log;
}

TEST(LaunchWiring, EveryStageReportComesBeforeTheLaunchsNextStatus) {
    WiredBackend b;
    const fs::path java = b.dir / "jdk" / "bin" / "java";
    kelo::test::write_fake_java(java, {kelo::test::java_version_output("17.0.9"), "", 0, b.dir / "runs.txt"});
    (**b.state.launcher_state.lock()).javaPath = java.string();
    // The stages' reports arrive late, as on a loaded machine.
    b.events.before_record = [](std::string_view event, const Json& payload) {
        // value() gives an empty status for payloads that have none, so those are never delayed.
        const std::string status = payload.value("status", "");
        // Stage reports are held 20 ms before they are recorded. If the launch did not wait for
        // them, they would be recorded after the next step's status and fail the check below.
        if (event == "launch-progress" && (status.starts_with("downloading_") || status.starts_with("checking_")))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    ASSERT_TRUE(b.call("add_offline_profile", {{"username", "Steve"}}).ok);
    const Json profiles = Json::parse(b.call("get_profiles").text);
    const auto launched = b.call(
        "launch_game", {{"versionId", std::string(kelo::test::MirrorIds::modern)}, {"profileId", profiles[0]["id"]}});
    ASSERT_TRUE(launched.ok) << launched.text;
    // Resetting the app joins its sessions, so every event has been recorded before it is read.
    b.app.reset();

    std::vector<std::string> statuses;
    for (const auto& [event, payload] : b.events.events())
        if (event == "launch-progress") statuses.push_back(payload["status"].get<std::string>());
    // Each stage report falls between its own step's status and the next one.
    const std::vector<std::string> steps = {"installing_version", "installing_assets", "installing_libraries",
                                            "launching"};
    // Maps a stage report to its step index. For example "downloading_assets" gives 1,
    // "checking_libraries" and "post_processing" give 2, and any other stage gives 0
    // (installing_version).
    const auto step_of = [](const std::string& stage) {
        if (stage.ends_with("_assets")) return 1;
        if (stage.ends_with("_libraries") || stage.ends_with("_natives") || stage == "post_processing") return 2;
        return 0;
    };
    // -1 stands for before any step, so a stage report that came before "installing_version"
    // cannot match any step_of value.
    int step = -1;
    for (const auto& status : statuses) {
        if (auto at = std::find(steps.begin(), steps.end(), status); at != steps.end()) {
            step = static_cast<int>(at - steps.begin());
        } else if (status != "success" && status != "finished") {
            EXPECT_EQ(step_of(status), step) << status << " after " << steps[static_cast<std::size_t>(step)];
        }
    }
    // Reaching 3 proves "launching" was seen.
    EXPECT_EQ(step, 3);
}

}  // namespace
}  // namespace kelo::app
