// Quitting the test host program (SIGTERM) whatever runs: it ends at once, a launch that has
// not started its game never starts it, and a running game goes on with its play time
// recorded up to the quit.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/json.h"
#include "platform/line_reader.h"
#include "platform/process.h"
#include "support/fake_game.h"
#include "support/fake_game_version.h"
#include "support/install_mirror.h"
#include "support/proc_stat.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kelo::test::FakeGameVersion;

// Far above the 2 s a quit may take, so that only a quit that waits fails.
constexpr auto kQuitLimit = 15s;

// The pid of a process whose working folder is `folder`, if one runs.
std::optional<pid_t> process_in(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::read_symlink(entry.path() / "cwd", error) == folder) return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

// The pid of a child of `parent`, if one runs. The game is found so and not by its working
// folder: while the JVM starts it steps into /tmp/hsperfdata_<user> for a moment.
std::optional<pid_t> child_of(pid_t parent) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const auto fields = kelo::test::stat_fields_after_name(stat);
        if (fields.size() > 1 && fields[1] == std::to_string(parent)) return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

bool wait_for_quit(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The test host program over a data folder, every host served by the mirror, FakeGame's
// version there and the system's Java set.
struct HostProgram {
    kelo::test::TempDir dir;
    fs::path data = dir / "data";
    kelo::test::InstallMirror mirror{dir / "work"};
    FakeGameVersion version = kelo::test::serve_fake_game_version(mirror);
    fs::path instance = data / "instances" / std::string(FakeGameVersion::id);
    fs::path endpoints = write_endpoints();
    TestHostProcess host{data, endpoints, dir.path()};

    HostProgram() {
        Json state = ipc("get_launcher_state");
        state["javaPath"] = kelo::test::system_java();
        state["memoryAmount"] = 1024;
        ipc("update_launcher_state", {{"newState", state}});
    }
    fs::path write_endpoints() {
        kelo::test::write_file(dir / "endpoints.json", mirror.endpoint_overrides());
        return dir / "endpoints.json";
    }
    ~HostProgram() {
        mirror.server().release_stalls();
        if (host.process && !exited) {
            ::kill(host.process->id(), SIGKILL);
            (void)host.process->wait();
        }
    }

    Json ipc(const std::string& command, const Json& args = Json::object()) const {
        httplib::Client client("127.0.0.1", host.port);
        client.set_read_timeout(120s);
        auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
        EXPECT_TRUE(response) << command;
        if (!response) return Json();
        Json answer = Json::parse(response->body);
        EXPECT_TRUE(answer["ok"]) << command << ": " << answer.dump();
        return answer["value"];
    }
    std::string add_offline_profile() {
        return ipc("add_offline_profile", {{"username", "Steve"}}).back()["id"].get<std::string>();
    }
    // The launch's answer, from a thread of its own (it may never come).
    std::jthread launch_in_background(const std::string& profile) {
        return std::jthread([this, profile] {
            httplib::Client client("127.0.0.1", host.port);
            client.set_read_timeout(120s);
            (void)client.Post("/ipc/launch_game",
                              Json{{"versionId", FakeGameVersion::id}, {"profileId", profile}}.dump(),
                              "application/json");
        });
    }
    // Reads the program's output until a line starts with `prefix`; false at its end.
    bool read_until(std::string_view prefix) {
        while (auto line = host.out->next_line())
            if (line->starts_with(prefix)) return true;
        return false;
    }

    // Sends SIGTERM; true when the program has ended with code 0 within kQuitLimit (else it
    // is killed).
    bool quit() {
        const pid_t pid = host.process->id();
        ::kill(pid, SIGTERM);
        auto waited = std::async(std::launch::async, [this] { return host.process->wait(); });
        const bool ended = waited.wait_for(kQuitLimit) == std::future_status::ready;
        if (!ended) ::kill(pid, SIGKILL);
        const auto code = waited.get();
        exited = true;
        return ended && code && *code == 0;
    }
    bool exited = false;
};

TEST(Quit, CancelsALaunchThatHasNotStartedItsGame) {
    HostProgram host;
    const std::string profile = host.add_offline_profile();
    host.mirror.server().route(host.version.client_path,
                               [client = host.version.client](const kelo::test::RecordedRequest&) {
                                   kelo::test::Reply reply{200, client};
                                   reply.stall_before_headers = kelo::test::stall_until_released();
                                   return reply;
                               });
    const std::size_t before = host.mirror.server().request_count(host.version.client_path);
    auto launch = host.launch_in_background(profile);
    ASSERT_TRUE(
        wait_for_quit([&] { return host.mirror.server().request_count(host.version.client_path) > before; }, 120s));

    EXPECT_TRUE(host.quit()) << "the quit waited for the stalled download";
    // What the launch waited for arrives after the quit: the game still never starts.
    host.mirror.server().release_stalls();
    EXPECT_FALSE(host.read_until("[MC STDOUT]"));
    EXPECT_FALSE(wait_for_quit([&] { return process_in(host.instance).has_value(); }, 3s));
}

TEST(Quit, LeavesARunningGameRunningAndRecordsItsPlayTimeUpToTheQuit) {
    HostProgram host;
    const std::string profile = host.add_offline_profile();
    const fs::path go = host.dir / "go";
    kelo::test::write_file(host.instance / "fakegame.txt", "print waiting\nwait-for " + go.string() + "\nexit 0\n");
    // Answered once the game's process has started.
    EXPECT_TRUE(host.ipc("launch_game", {{"versionId", FakeGameVersion::id}, {"profileId", profile}}).is_null());
    const auto game = child_of(host.host.process->id());
    ASSERT_TRUE(game);
    std::this_thread::sleep_for(2s);

    const auto quit_at = std::chrono::steady_clock::now();
    EXPECT_TRUE(host.quit()) << "the quit waited for the game";
    const auto quit_took = std::chrono::steady_clock::now() - quit_at;
    EXPECT_EQ(::kill(*game, 0), 0) << "the game ended with the launcher";

    const Json playtime = Json::parse(kelo::test::read_file(host.data / "playtime.json"));
    const auto seconds = playtime["versions"][std::string(FakeGameVersion::id)].get<std::uint64_t>();
    EXPECT_GE(seconds, 2u);
    EXPECT_LE(seconds, 2u + std::chrono::duration_cast<std::chrono::seconds>(quit_took).count() + 120u);
    EXPECT_EQ(playtime["totalSeconds"].get<std::uint64_t>(), seconds);

    kelo::test::write_file(go, "");
    EXPECT_TRUE(wait_for_quit([&] { return ::kill(*game, 0) != 0; }, 60s));
}

}  // namespace
}  // namespace kelo::app
