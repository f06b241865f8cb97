/*
 * Checks a new Launcher's defaults, its progress channel, and how set_loader_targets names and
 * enables loaders.
 */
#include <gtest/gtest.h>

#include "install/launcher.h"

namespace kelo::install {
namespace {

TEST(Launcher, StartsWithAnOfflinePlayerAndAnEmptyContext) {
    Launcher launcher("/data/.kelo", "/usr/bin/java");
    EXPECT_EQ(launcher.auth, offline_auth("Player"));
    EXPECT_TRUE(launcher.version_document.is_null());
    EXPECT_TRUE(launcher.loader_profile.is_null());
    EXPECT_FALSE(launcher.game_dir);
    EXPECT_EQ(launcher.stage_progress, StageProgress{});
    EXPECT_EQ(launcher.enabled_loader(), nullptr);
}

TEST(Launcher, ProgressReachesAReceiverMadeFromItsOwnEnd) {
    Launcher launcher("/data/.kelo", "java");
    auto relay = launcher.progress_receiver.subscribe();
    // A message sent on the launcher's sender reaches a receiver subscribed before the send, read
    // back with try_recv.
    EXPECT_TRUE(launcher.progress_sender.send({"checking_assets", "", 0, 0}));
    auto got = relay.try_recv();
    ASSERT_EQ(got.status, runtime::RecvStatus::message);
    EXPECT_EQ(got.message->stage, "checking_assets");
}

TEST(LoaderTargets, NameEveryLoaderAndEnableOnlyAnExactName) {
    struct Case {
        std::string_view loader;
        std::string_view enabled_id;
    };
    // With game 1.20.1 and loader 47.2.0, each lowercase loader name enables its id. vanilla and
    // the capitalised Fabric enable none.
    const Case cases[] = {
        {"forge", "forge-1.20.1-47.2.0"},
        {"neoforge", "neoforge-47.2.0"},
        {"fabric", "fabric-loader-1.20.1-47.2.0"},
        {"quilt", "quilt-loader-47.2.0"},
        {"vanilla", ""},
        {"Fabric", ""},
    };
    for (const auto& c : cases) {
        Launcher launcher("/r", "java");
        launcher.mc_version = "1.20.1";
        launcher.loader_version = "47.2.0";
        set_loader_targets(launcher, c.loader);
        const LoaderTarget* enabled = launcher.enabled_loader();
        EXPECT_EQ(enabled ? enabled->id : "", c.enabled_id) << c.loader;
        // The fabric target's folder is set whichever loader is chosen, vanilla included.
        EXPECT_EQ(launcher.fabric.dir, std::filesystem::path("/r/versions/fabric-loader-1.20.1-47.2.0"));
    }
}

}  // namespace
}  // namespace kelo::install
