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
#include <string>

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

TEST(UnopenableProfiles, TheListReadsEmptyThePageIsToldWhyOnceAndAnAddIsRefused) {
    const UnopenableCase cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "Is a directory (os error 21)"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a file it may not read",
         [](const fs::path& p) {
             test::write_file(p, "ZgteHfze7gWe8eY5RpxF5A==");
             fs::permissions(p, fs::perms::none);
         },
         "Permission denied (os error 13)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whoever may read anything reads a file of mode 000 too.
        if (std::string_view(c.name) == "a file it may not read" && ::geteuid() == 0) continue;
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        fs::create_directories(dir / "data");
        const fs::path store = dir / "data/profiles.json";
        c.plant(store);
        const auto planted = fs::symlink_status(store).type();
        TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path(),
                             {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}});
        const std::string reason = std::string("No se pudo leer el archivo de perfiles: ") + c.reason;
        const std::string events = events_until_the_end(host, [&] {
            EXPECT_EQ(host.answer("get_profiles"), (Json{{"ok", true}, {"value", Json::array()}}));
            EXPECT_EQ(host.answer("add_offline_profile", {{"username", "Steve"}}),
                      (Json{{"ok", false}, {"error", reason}}));
            EXPECT_EQ(host.answer("get_profiles"), (Json{{"ok", true}, {"value", Json::array()}}));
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
}

}  // namespace
}  // namespace kelo::app
