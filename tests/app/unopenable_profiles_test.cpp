// The test host program over a data folder whose profile list cannot be opened (a folder, a
// FIFO or a file it may not read in place of profiles.json): the list reads as empty, the page
// is told why once per start, and an add is refused with the same reason.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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

struct UnopenableCase {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* reason;
};

// Every event the host sends while `during` runs; the host ends afterwards.
std::string events_until_the_end(TestHostProcess& host, const std::function<void()>& during) {
    return events_while(host.port, during, [&] {
        ::kill(host.process->id(), SIGTERM);
        (void)host.process->wait();
    });
}

std::size_t times_in(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The test host over `data` as its own user, or as "nobody" when that is root, who reads
// whatever the mode: through setpriv, with what it writes handed to that user.
std::optional<TestHostProcess> host_as_ordinary_user(const test::TempDir& dir, std::string& skipped) {
    const std::vector<std::pair<std::string, std::string>> env = {
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
    if (::geteuid() != 0)
        return std::optional<TestHostProcess>(std::in_place, dir / "data", dir / "endpoints.json", dir.path(), env);
    if (!fs::exists("/usr/bin/setpriv")) {
        skipped = "setpriv (util-linux) is not installed to run the host as another user";
        return std::nullopt;
    }
    constexpr int kNobody = 65534;
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directories(dir / "home");
    for (const fs::path& mine : {dir / "data", dir / "home"}) {
        if (::chown(mine.c_str(), kNobody, kNobody) != 0) {
            skipped = "cannot hand the data folder to nobody";
            return std::nullopt;
        }
    }
    platform::Command command;
    command.program = "/usr/bin/setpriv";
    command.args = {"--reuid=65534",
                    "--regid=65534",
                    "--clear-groups",
                    "--",
                    KELO_TESTHOST_PATH,
                    "--data-dir",
                    (dir / "data").string(),
                    "--port",
                    "0",
                    "--endpoints",
                    (dir / "endpoints.json").string()};
    command.working_dir = dir.path();
    command.set_env("HOME", (dir / "home").string()).unset_env("XDG_CONFIG_HOME");
    for (const auto& [name, value] : env) command.set_env(name, value);
    // The sanitizer's leak check cannot stop the threads of a process that is not root's.
    command.set_env("ASAN_OPTIONS", "detect_leaks=0");
    return std::optional<TestHostProcess>(std::in_place, std::move(command));
}

TEST(UnopenableProfiles, TheListReadsEmptyThePageIsToldWhyOnceAndAnAddIsRefused) {
    const UnopenableCase cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
         "profiles.json es una carpeta, no un archivo"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "profiles.json es una tubería con nombre (FIFO), no un archivo"},
        {"a file it may not read",
         [](const fs::path& p) {
             test::write_file(p, "ZgteHfze7gWe8eY5RpxF5A==");
             fs::permissions(p, fs::perms::none);
         },
         "no se puede leer profiles.json (permiso denegado)"},
    };
    std::vector<std::string> skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        fs::create_directories(dir / "data");
        const fs::path store = dir / "data/profiles.json";
        c.plant(store);
        const auto planted = fs::symlink_status(store).type();
        std::string why_skipped;
        auto host = host_as_ordinary_user(dir, why_skipped);
        if (!host) {
            skipped.push_back(std::string(c.name) + ": " + why_skipped);
            continue;
        }
        const std::string reason = std::string("No se pudo leer el archivo de perfiles: ") + c.reason;
        const std::string events = events_until_the_end(*host, [&] {
            EXPECT_EQ(host->answer("get_profiles"), (Json{{"ok", true}, {"value", Json::array()}}));
            EXPECT_EQ(host->answer("add_offline_profile", {{"username", "Steve"}}),
                      (Json{{"ok", false}, {"error", reason}}));
            EXPECT_EQ(host->answer("get_profiles"), (Json{{"ok", true}, {"value", Json::array()}}));
        });
        EXPECT_EQ(times_in(events, "event: profiles-unopenable\ndata: " + Json(reason).dump() + "\n"), 1u) << events;
        EXPECT_EQ(times_in(events, "event: profiles-"), 1u) << events;
        // What was there stays where it was, and nothing was kept aside in its place.
        EXPECT_EQ(fs::symlink_status(store).type(), planted);
        for (const auto& entry : fs::directory_iterator(dir / "data"))
            EXPECT_FALSE(entry.path().filename().string().starts_with("profiles.json.")) << entry.path();
        std::error_code ec;
        fs::permissions(store, fs::perms::owner_all, ec);  // for the folder's removal
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run: " << skipped.front();
}

}  // namespace
}  // namespace kelo::app
