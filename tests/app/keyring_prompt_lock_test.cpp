// Two starts of the test host over one data folder, the first on a desktop whose Secret
// Service keeps its callers waiting (as while it shows its password prompt). While the first
// start's add waits on it, the second start lists and adds profiles as if the first were not
// there: the profile lock is never held across a credential store call. Once the Secret
// Service lets go, the first start's add goes through too, and no profile is lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

// The held Secret Service's log, read until it holds a line that starts with `prefix`.
bool log_says(const fs::path& log, const std::string& prefix) {
    for (int i = 0; i < 600; ++i) {
        std::error_code ignored;
        if (fs::exists(log, ignored)) {
            const std::string text = test::read_file(log);
            if (text.starts_with(prefix) || text.find("\n" + prefix) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(KeyringPromptLock, AnotherStartIsNeverHeldUpByACredentialStoreCallThatWaits) {
    if (!fs::exists("/usr/bin/dbus-run-session")) GTEST_SKIP() << "dbus-run-session is not installed";
    test::TempDir dir;
    test::FixtureServer services;
    test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
    const fs::path log = dir / "held.log", pid_file = dir / "held.pid";
    platform::Command waiting_desktop;
    waiting_desktop.program = "/usr/bin/dbus-run-session";
    waiting_desktop.args = {"--",
                            "/bin/sh",
                            "-c",
                            "\"$0\" >\"$1\" & echo $! >\"$2\"; shift 2; exec \"$@\"",
                            KELO_HELD_SECRET_SERVICE_PATH,
                            log.string(),
                            pid_file.string(),
                            KELO_TESTHOST_PATH,
                            "--data-dir",
                            (dir / "data").string(),
                            "--port",
                            "0",
                            "--endpoints",
                            (dir / "endpoints.json").string()};
    waiting_desktop.working_dir = dir.path();
    waiting_desktop.set_env("HOME", (dir / "home").string()).unset_env("XDG_CONFIG_HOME");
    waiting_desktop.set_env("DISPLAY", "").set_env("WAYLAND_DISPLAY", "");
    waiting_desktop.new_session = true;
    TestHostProcess first(waiting_desktop);
    TestHostProcess second(dir / "data", dir / "endpoints.json", dir.path(),
                           {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}});
    ASSERT_TRUE(log_says(log, "ready"));
    const pid_t service = std::stoi(test::read_file(pid_file));
    ASSERT_EQ(::kill(service, SIGUSR1), 0);
    ASSERT_TRUE(log_says(log, "holding"));

    auto held = std::async(std::launch::async, [&] {
        return first.answer("add_offline_profile", {{"username", "Steve"}});
    });
    ASSERT_TRUE(log_says(log, "held"));
    // The first start now waits on the Secret Service; the second is not held up by it.
    const Json listed = answer_at(second.port, "get_profiles", Json::object());
    EXPECT_EQ(listed, (Json{{"ok", true}, {"value", Json::array()}}));
    const Json added = answer_at(second.port, "add_offline_profile", {{"username", "Alex"}});
    EXPECT_EQ(added["ok"], true) << added.dump();
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the Secret Service let the first start go before it was told to";

    ASSERT_EQ(::kill(service, SIGUSR2), 0);
    const Json first_added = held.get();
    EXPECT_EQ(first_added["ok"], true) << first_added.dump();
    for (const int port : {first.port, second.port}) {
        const auto names = usernames_in(answer_at(port, "get_profiles", Json::object()));
        EXPECT_EQ(names, (std::vector<std::string>{"Alex", "Steve"})) << "port " << port;
    }
    ::kill(-first.process->id(), SIGTERM);
    (void)first.process->wait();
}

}  // namespace
}  // namespace kelo::app
