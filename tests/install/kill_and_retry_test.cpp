/*
 * Kills an install process at many moments and checks that one more run completes with nothing
 * broken left behind. The test binary starts itself again filtered to InstallChild, passing the
 * install root and mirror endpoints through two environment variables. The child resolves 1.12.2
 * and installs the version, assets and libraries in that order. The parent kills each child after
 * a delay, then lets a final child run to a zero exit and checks the files against the mirror.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/digest.h"
#include "base/json.h"
#include "install/document_file.h"
#include "install_world.h"
#include "platform/executable_path.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRootVariable = "KELO_INSTALL_CHILD_ROOT";
constexpr const char* kEndpointsVariable = "KELO_INSTALL_CHILD_ENDPOINTS";

// The installing process of the test below; skipped in ordinary runs.
TEST(InstallChild, InstallsTheLegacyVersion) {
    const char* root = std::getenv(kRootVariable);
    const char* overrides = std::getenv(kEndpointsVariable);
    if (!root || !overrides) GTEST_SKIP() << "started only by the kill-and-retry test";
    // The endpoints come from the override string the parent set, so the child downloads from the
    // same mirror.
    auto endpoints = net::Endpoints::with_overrides(overrides);
    ASSERT_TRUE(endpoints) << endpoints.error();
    InstallClient client(net::HttpClient::create(test_client_settings()).value(), test_client_settings());
    const InstallServices services{client, *endpoints};
    Launcher l(root, "java");
    auto resolved = resolve_version(l, "1.12.2", "vanilla", "");
    ASSERT_TRUE(resolved) << resolved.error();
    auto installed = install_version(l, services);
    // Each stage runs only if the previous one succeeded, and the first error is the one reported.
    if (installed) installed = install_assets(l, services);
    if (installed) installed = install_libraries(l, services);
    ASSERT_TRUE(installed) << installed.error();
}

TEST(InstallKillAndRetry, AnInstallKilledAtAnyMomentCompletesOnTheNextRun) {
    InstallWorld world;
    // Slow bodies spread the install over a while, so the kills land inside it.
    for (const auto& [path, content] : world.mirror.files()) {
        test::Reply slow{200, content};
        // Each body stalls for 40 ms once half its bytes are sent, so a 1000-byte file pauses
        // after 500.
        slow.stall_after_bytes = content.size() / 2;
        slow.stall_in_body = test::stall_for(std::chrono::milliseconds(40));
        world.mirror.server().route(path, slow);
    }
    auto self = platform::executable_path();
    ASSERT_TRUE(self) << self.error();
    platform::Command child;
    child.program = *self;
    child.arg("--gtest_filter=InstallChild.*");
    child.set_env(kRootVariable, world.root.string());
    child.set_env(kEndpointsVariable, world.mirror.endpoint_overrides());
    child.stdout_mode = platform::Stdio::null;

    // Each run resumes from whatever the previous kill left; delays range from 5 to 250 ms in a
    // mixed order.
    const int kill_after_ms[] = {5, 60, 15, 120, 30, 200, 90, 10, 160, 45, 250, 75};
    for (const int delay : kill_after_ms) {
        auto process = platform::spawn(child);
        ASSERT_TRUE(process) << process.error();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_TRUE(process->kill());
        // Waiting reaps the killed child before the next one starts, so two installs never run on
        // the root together.
        ASSERT_TRUE(process->wait());
    }
    auto last = platform::spawn(child);
    ASSERT_TRUE(last) << last.error();
    auto code = last->wait();
    ASSERT_TRUE(code);
    ASSERT_EQ(*code, 0);

    const fs::path& root = world.root;
    for (const auto& file : test::files_below(root)) {
        EXPECT_FALSE(file.string().ends_with(".tmp")) << file;
        EXPECT_FALSE(file.string().ends_with(".part")) << file;
        const std::string relative = fs::relative(file, root).string();
        if (relative.starts_with("assets/objects/")) {
            // Asset objects are named by the SHA-1 of their content, so a torn write shows as a
            // mismatch.
            EXPECT_EQ(sha1_hex(test::read_file(file)), file.filename().string());
        }
    }
    for (const auto& [path, content] : world.mirror.files()) {
        if (!path.starts_with("/libraries/com/")) continue;
        // substr(10) drops the leading /libraries, so /libraries/com/x.jar maps to
        // root/libraries/com/x.jar.
        const fs::path library = root / ("libraries" + path.substr(10));
        // A library the install did not fetch is skipped; one that exists must match the mirror
        // byte for byte.
        if (path_exists(library)) {
            EXPECT_EQ(test::read_file(library), content) << library;
        }
    }
    EXPECT_EQ(test::read_file(root / "versions/1.12.2/1.12.2.jar"), "legacy client jar");
    EXPECT_EQ(test::read_file(root / "assets/log_configs/client-1.12.xml"), "<Configuration/>");
    auto record = read_document(root / "versions/1.12.2-natives/natives.json");
    ASSERT_TRUE(record) << record.error();
    // The natives record lists each extracted file's path and hash, and every file must still hash
    // to its recorded value.
    for (const auto& file : record->at("org.lwjgl.lwjgl:lwjgl-platform:2.9.4"))
        EXPECT_EQ(sha1_hex(test::read_file(file["path"].get<std::string>())), file["hash"]);
    EXPECT_EQ(test::read_file(root / "resources/lang/en_US.lang"), "en=US");
}

}  // namespace
}  // namespace kelo::install
