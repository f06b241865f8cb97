// Two starts of the test host on one data folder without a Secret Service, each adding a
// profile at the same moment to a folder without a store or a key: the first key is made
// once, so whichever list is saved last reads under the key that both starts then hold.
#include <gtest/gtest.h>
#include <httplib.h>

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

bool kept_copy_in(const fs::path& data) {
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().starts_with("profiles.json.unreadable-")) return true;
    return false;
}

TEST(FirstKeyRace, TwoStartsAddingAtOnceSaveUnderTheOneKeyBothHold) {
    test::TempDir dir;
    test::FixtureServer services;
    test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
    const std::vector<std::pair<std::string, std::string>> no_bus = {
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
    const auto data = dir / "data";
    std::optional<TestHostProcess> hosts[2];
    for (auto& host : hosts) host.emplace(data, dir / "endpoints.json", dir.path(), no_bus);
    const std::string names[] = {"Steve", "Alex"};
    // Each try starts from a data folder without a store or a key, as a first start does;
    // the two starts keep no key between their commands.
    constexpr int kTries = 300;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        for (const char* name : {"profiles.json", "profiles.key"}) fs::remove(data / name);
        Json added[2];
        {
            std::latch together(2);
            std::vector<std::jthread> adders;
            for (int i = 0; i < 2; ++i)
                adders.emplace_back([&, i] {
                    together.arrive_and_wait();
                    added[i] = answer_at(hosts[i]->port, "add_offline_profile", {{"username", names[i]}});
                });
        }
        for (int i = 0; i < 2; ++i) ASSERT_EQ(added[i]["ok"], true) << added[i].dump();
        // Each start reads what was saved last, and nothing was set aside as unreadable.
        for (auto& host : hosts) {
            const auto names_listed = usernames_in(answer_at(host->port, "get_profiles", Json::object()));
            ASSERT_FALSE(names_listed.empty());
            for (const auto& name : names_listed) EXPECT_TRUE(name == "Steve" || name == "Alex") << name;
        }
        ASSERT_FALSE(kept_copy_in(data));
    }
}

}  // namespace
}  // namespace kelo::app
