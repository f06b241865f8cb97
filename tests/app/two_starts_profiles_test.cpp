// Two starts of the test host over one data folder at once, without a Secret Service: one
// removes a profile while the other adds one, round after round. Every change of the list is
// made under a lock both processes respect, so no removed profile comes back and no added one
// is lost.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

// True when `name` appears among `names` exactly as written.
bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(TwoStartsOnOneFolder, NoRemovedProfileComesBackAndNoAddedOneIsLost) {
    for (const LockStandin& standin : {kLocalLocks, kNfsLocks}) {
        SCOPED_TRACE(standin.name);
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        auto env = standin.env();
        // The bus address points at a path in the temporary folder where nothing listens, so no
        // Secret Service can be reached.
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
        std::optional<TestHostProcess> starts[2];
        // Both starts share one data folder, one endpoints file and one working folder.
        for (auto& start : starts) start.emplace(dir / "data", dir / "endpoints.json", dir.path(), env);
        const int remover = starts[0]->port, adder = starts[1]->port;
        std::vector<std::string> added_so_far;
        constexpr int kRounds = 30;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // New names every round, so a profile that comes back from an earlier round cannot
            // pass for this round's.
            const std::string gone = "Gone" + std::to_string(round), kept = "Kept" + std::to_string(round);
            const Json made = answer_at(remover, "add_offline_profile", {{"username", gone}});
            ASSERT_EQ(made["ok"], true) << made.dump();
            std::string gone_id;
            // The add answers with the whole list, so the new profile's id is found by its
            // username.
            for (const auto& profile : made["value"])
                if (profile["username"] == gone) gone_id = profile["id"];
            ASSERT_FALSE(gone_id.empty());
            Json removed, added;
            {
                // Each thread waits at the latch until both have arrived, so the remove and the
                // add are sent as close together as possible. Leaving the block joins both
                // jthreads, so `removed` and `added` are set before the checks.
                std::latch together(2);
                std::jthread removing([&] {
                    together.arrive_and_wait();
                    removed = answer_at(remover, "remove_profile", {{"id", gone_id}});
                });
                std::jthread adding([&] {
                    together.arrive_and_wait();
                    added = answer_at(adder, "add_offline_profile", {{"username", kept}});
                });
            }
            ASSERT_EQ(removed["ok"], true) << removed.dump();
            ASSERT_EQ(added["ok"], true) << added.dump();
            // The kept names accumulate, so a profile added in any earlier round must still be
            // listed.
            added_so_far.push_back(kept);
            // Both processes must see the same outcome.
            for (int port : {remover, adder}) {
                const auto names = usernames_in(answer_at(port, "get_profiles", Json::object()));
                EXPECT_FALSE(lists(names, gone)) << "came back in the list of port " << port;
                for (const auto& name : added_so_far) EXPECT_TRUE(lists(names, name)) << name << " was lost";
            }
        }
    }
}

}  // namespace
}  // namespace kelo::app
