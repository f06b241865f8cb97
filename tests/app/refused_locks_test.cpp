// The test host program on file systems whose locks differ from a local disk's, through a
// stand-in flock preloaded into it: NFS's (a lock that the descriptor's access cannot back is
// refused with EBADF) and one where no lock daemon runs (ENOLCK). Every save succeeds and
// survives a restart. Under NFS's rules the next start sweeps what killed writes left; where
// no lock is had at all, a temporary file no one can tell from a live writer's stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

struct RefusedLocksHost : TestHostProcess {
    RefusedLocksHost(const test::TempDir& dir, const LockStandin& standin)
        : TestHostProcess(dir / "data", dir / "endpoints.json", dir.path(), [&] {
              auto env = standin.env();
              env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
              return env;
          }()) {}
};

TEST(RefusedLocks, EverySaveSucceedsAndSurvivesARestart) {
    struct Case {
        LockStandin standin;
        bool swept;
    };
    for (const auto& [standin, swept] : {Case{kNfsLocks, true}, Case{kNoLocks, false}}) {
        SCOPED_TRACE(standin.name);
        test::TempDir dir;
        test::FixtureServer files;
        files.route("/mod.jar", test::Reply::text("jar bytes"));
        test::write_file(dir / "endpoints.json", every_endpoint_at(files.base_url()));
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
        // What killed writes left where the launcher writes beside its own files.
        const fs::path box = dir / "data/instances/box";
        const std::vector<fs::path> left = {
            dir / "data/instances/.modpack-upload.0123456789abcdef.tmp", box / "options.txt.0123456789abcdef.tmp",
            box / ".kelo/content.json.0123456789abcdef.tmp", box / "mods/mod.jar.0123456789abcdef.tmp"};
        for (const auto& path : left) test::write_file(path, "half a file");
        RefusedLocksHost next(dir, standin);
        const Json profiles = next.answer("get_profiles")["value"];  // answered once the sweep is done
        for (const auto& path : left) EXPECT_EQ(fs::exists(path), !swept) << path;
        ASSERT_EQ(profiles.size(), 1u) << profiles.dump();
        EXPECT_EQ(profiles[0]["username"], "Steve");
        std::vector<std::string> instances;
        const Json versions = next.answer("get_versions");
        for (const auto& entry : versions["value"])
            if (entry["type"] == "instance") instances.push_back(entry["id"]);
        EXPECT_EQ(instances, std::vector<std::string>{"box"});
        EXPECT_EQ(test::read_file(dir / "data/instances/box/mods/mod.jar"), "jar bytes");
        EXPECT_EQ(next.answer("get_launcher_state")["value"]["memoryAmount"], 6144);
    }
}

}  // namespace
}  // namespace kelo::app
