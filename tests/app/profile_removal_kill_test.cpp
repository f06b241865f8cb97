// A profile removal in the test host program killed with SIGKILL at any moment, while a copy of
// the store is kept aside: whenever the next start no longer lists the profile, its removal is
// recorded against that copy, so the copy can never bring it back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "accounts/offline/offline_profile.h"
#include "accounts/profiles/profile_store.h"
#include "accounts/profiles/store_key.h"
#include "base/digest.h"
#include "base/json.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The store text holds the one offline profile `name`, encrypted with `key`. The current store
// uses "file-key", which profiles.key holds. The copy uses a key the host never gets, so it stays
// unreadable.
std::string sealed(std::string_view key, const std::string& name) {
    accounts::Profile profile;
    profile.id = accounts::offline_profile_id(name);
    profile.username = name;
    return accounts::encrypt_store_text(key, accounts::profiles_plain_text({profile}));
}

// Returns the answer's value. A missing response yields the string "no answer", which then fails
// the is_array check.
Json profiles_after_kill(const TestHostProcess& host) {
    httplib::Client client("127.0.0.1", host.port);
    client.set_read_timeout(60s);
    auto response = client.Post("/ipc/get_profiles", "{}", "application/json");
    if (!response) return Json("no answer");
    return Json::parse(response->body)["value"];
}

TEST(ProfileRemovalKill, AKilledRemovalNeverLeavesTheProfileUnrecordedForAKeptCopy) {
    test::TempDir dir;
    test::FixtureServer services;
    test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
    const auto data = dir / "data";
    // Named as a set-aside copy of the store, which is what the removal must be recorded against.
    const std::string copy = "profiles.json.unreadable-1600000000";
    const std::string notch_id = accounts::offline_profile_id("Notch");
    // The bus address points at a socket that was never made, so the host has no keyring and uses
    // profiles.key.
    const std::vector<std::pair<std::string, std::string>> no_bus = {
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
    // A fixed seed makes the kill times the same from run to run.
    std::mt19937 random(45);
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        // Every attempt starts over from the same three files.
        fs::remove_all(data);
        test::write_file(data / "profiles.key", "file-key");
        test::write_file(data / "profiles.json", sealed("file-key", "Notch"));
        test::write_file(data / copy, sealed("a key that is away", "Notch"));
        {
            TestHostProcess host(data, dir / "endpoints.json", dir.path(), no_bus);
            // The answer is ignored because the host is killed mid-request. The jthread joins at
            // the end of the block, after the kill has ended the request.
            std::jthread remover([&] {
                httplib::Client client("127.0.0.1", host.port);
                (void)client.Post("/ipc/remove_profile", Json{{"id", notch_id}}.dump(), "application/json");
            });
            // Sleeping between 0 and 19999 µs spreads the kill over different points of the
            // removal.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            ASSERT_TRUE(host.process->kill());
            ASSERT_TRUE(host.process->wait());
        }
        TestHostProcess next(data, dir / "endpoints.json", dir.path(), no_bus);
        const Json profiles = profiles_after_kill(next);
        ASSERT_TRUE(profiles.is_array()) << profiles.dump();
        // Only an empty list, meaning the removal was saved, must come with a record.
        if (!profiles.empty()) continue;  // killed before its save: the profile is still there
        // The records map a copy's file name to the sha256 hex of each profile id removed against
        // it.
        const Json records = Json::parse(test::read_file(data / "profiles.removed.json"));
        ASSERT_TRUE(records.contains(copy)) << records.dump();
        EXPECT_EQ(records[copy], Json::array({sha256_hex(notch_id)}));
    }
}

}  // namespace
}  // namespace kelo::app
