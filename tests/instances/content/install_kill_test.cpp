/*
 * Checks that killing an install partway through never leaves a half-written jar or an unreadable
 * manifest. The test starts its own test binary as a child process that runs only
 * InstallContentChild. That child installs a new 8 MiB mod.jar over an old 4 MiB one, from a fake
 * server that stalls halfway through the body. After each of several delays the child is killed.
 * The jar and the manifest entry's SHA-1 must then each match either the whole old jar or the
 * whole new one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "base/digest.h"
#include "instances/content/content_manifest.h"
#include "instances/content/install_content.h"
#include "platform/executable_path.h"
#include "platform/process.h"
#include "support/fake_content_service.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::read_file;
using kelo::test::write_file;

// The parent passes the data folder and the endpoint overrides to the child through these
// variables. When they are missing, the child test skips itself, as in ordinary runs.
constexpr const char* kDataVariable = "KELO_CONTENT_CHILD_DATA";
constexpr const char* kEndpointsVariable = "KELO_CONTENT_CHILD_ENDPOINTS";

// The installing process of the test below; skipped in ordinary runs.
TEST(InstallContentChild, InstallsTheNewJar) {
    const char* data = std::getenv(kDataVariable);
    const char* overrides = std::getenv(kEndpointsVariable);
    if (!data || !overrides) GTEST_SKIP() << "started only by the kill test";
    auto endpoints = net::Endpoints::with_overrides(overrides);
    ASSERT_TRUE(endpoints) << endpoints.error();
    // No version id is given, so the first version the service lists is installed.
    auto installed = install_content(data, *endpoints, {"pack", "modrinth", "P1", std::nullopt, "mod"});
    ASSERT_TRUE(installed) << installed.error();
}

TEST(InstallContentKill, AKilledInstallLeavesThePreviousJarAndAReadableManifest) {
    kelo::test::TempDir dir;
    const fs::path data = dir / ".kelo";
    const fs::path instance = data / "instances" / "pack";
    // No gameVersion key, so the target comes from inheritsFrom.
    write_file(instance / "instance.json", R"({"inheritsFrom":"1.20.1","loader":"fabric"})");
    const std::string old_jar(4 << 20, 'o');
    write_file(instance / "mods/mod.jar", old_jar);
    ContentManifest before;
    // The manifest starts out valid, with the old jar's hash, so a failed install must leave this
    // entry or a whole new one.
    before.entries["mod:mod.jar"] = Json{{"file_name", "mod.jar"}, {"sha1", sha1_hex(old_jar)}};
    ASSERT_TRUE(save_content_manifest(instance, before));

    kelo::test::FakeContentService service;
    const std::string new_jar(8 << 20, 'n');
    kelo::test::Reply slow{200, new_jar};
    // The server pauses for 30 ms after half of the body, which widens the window in which a kill
    // lands mid-download.
    slow.stall_after_bytes = new_jar.size() / 2;
    slow.stall_in_body = kelo::test::stall_for(std::chrono::milliseconds(30));
    service.server().route("/files/mod.jar", slow);
    service.answer_versions({{"v2", "", "", service.server().url("/files/mod.jar"), "mod.jar", sha1_hex(new_jar)}});

    auto self = platform::executable_path();
    ASSERT_TRUE(self) << self.error();
    platform::Command child;
    child.program = *self;
    child.arg("--gtest_filter=InstallContentChild.*");
    child.set_env(kDataVariable, data.string());
    child.set_env(kEndpointsVariable, R"({"api":")" + service.server().base_url() + R"("})");
    child.stdout_mode = platform::Stdio::null;

    const std::set<std::string> whole = {sha1_hex(old_jar), sha1_hex(new_jar)};
    // The delays are deliberately unordered and run from 5 to 200 ms, so the kills land at
    // different points of the child's run.
    for (const int delay : {5, 40, 15, 80, 25, 120, 60, 10, 160, 35, 200, 95}) {
        auto process = platform::spawn(child);
        ASSERT_TRUE(process) << process.error();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_TRUE(process->kill());
        // Waiting for the killed child makes sure it is gone before the files are read.
        ASSERT_TRUE(process->wait());
        const std::string jar_sha1 = sha1_hex(read_file(instance / "mods/mod.jar"));
        // Any hash other than the two whole jars' would mean partly written bytes replaced
        // mod.jar.
        EXPECT_TRUE(whole.contains(jar_sha1)) << "killed after " << delay << " ms";
        const ContentManifest after = load_content_manifest(instance);
        EXPECT_FALSE(after.damaged) << "killed after " << delay << " ms";
        ASSERT_TRUE(after.entries.contains("mod:mod.jar"));
        EXPECT_TRUE(whole.contains(after.entries.at("mod:mod.jar")["sha1"].get<std::string>()));
    }
}

}  // namespace
}  // namespace kelo::instances
