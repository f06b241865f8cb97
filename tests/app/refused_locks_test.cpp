// The test host program on file systems whose locks differ from a local disk's, through a
// stand-in flock preloaded into it: NFS's (a lock that the descriptor's access cannot back is
// refused with EBADF) and one where no lock daemon runs (ENOLCK). Every save succeeds and
// survives a restart; a file whose lock is refused counts as held and is never swept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

struct Standin {
    const char* name;
    const char* library;
};

// The sanitizer's runtime, where there is one, must come first in the preload list.
std::string preload(const char* library) {
    const std::string first = KELO_SANITIZER_RUNTIME;
    return first.empty() ? std::string(library) : first + ":" + library;
}

struct RefusedLocksHost : TestHostProcess {
    RefusedLocksHost(const test::TempDir& dir, const Standin& standin)
        : TestHostProcess(dir / "data", dir / "endpoints.json", dir.path(),
                          {{"LD_PRELOAD", preload(standin.library)},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}}) {}
};

TEST(RefusedLocks, EverySaveSucceedsAndSurvivesARestart) {
    for (const Standin& standin : {Standin{"nfs", KELO_FLOCK_NFS_PATH}, Standin{"nolck", KELO_FLOCK_NOLCK_PATH}}) {
        SCOPED_TRACE(standin.name);
        test::TempDir dir;
        test::FixtureServer files;
        files.route("/mod.jar", test::Reply::text("jar bytes"));
        test::write_file(dir / "endpoints.json", every_endpoint_at(files.base_url()));
        // What a killed write left, or a live writer's file: with the lock refused, no one can tell.
        const fs::path left = dir / "data/instances/.modpack-upload.0123456789abcdef.tmp";
        test::write_file(left, "half a pack");
        {
            RefusedLocksHost run(dir, standin);
            const Json added = run.answer("add_offline_profile", {{"username", "Steve"}});
            EXPECT_EQ(added["ok"], true) << added.dump();
            const Json created =
                run.answer("create_instance", {{"id", "box"}, {"baseVersion", "1.20.1"}, {"loader", "vanilla"}});
            EXPECT_EQ(created["ok"], true) << created.dump();
            const Json placed =
                run.answer("download_instance_file",
                           {{"instanceId", "box"}, {"url", files.url("/mod.jar")}, {"subpath", "mods/mod.jar"}});
            EXPECT_EQ(placed["ok"], true) << placed.dump();
            Json state = run.answer("get_launcher_state")["value"];
            state["autoMemory"] = false;
            state["memoryAmount"] = 6144;
            const Json updated = run.answer("update_launcher_state", {{"newState", state}});
            EXPECT_EQ(updated["ok"], true) << updated.dump();
        }
        RefusedLocksHost next(dir, standin);
        const Json profiles = next.answer("get_profiles")["value"];
        ASSERT_EQ(profiles.size(), 1u) << profiles.dump();
        EXPECT_EQ(profiles[0]["username"], "Steve");
        std::vector<std::string> instances;
        const Json versions = next.answer("get_versions");
        for (const auto& entry : versions["value"])
            if (entry["type"] == "instance") instances.push_back(entry["id"]);
        EXPECT_EQ(instances, std::vector<std::string>{"box"});
        EXPECT_EQ(test::read_file(dir / "data/instances/box/mods/mod.jar"), "jar bytes");
        EXPECT_EQ(next.answer("get_launcher_state")["value"]["memoryAmount"], 6144);
        EXPECT_TRUE(fs::exists(left));
    }
}

}  // namespace
}  // namespace kelo::app
