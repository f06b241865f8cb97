/*
 * Tests the launch_game command end to end. A fixture installs version 1.20.1, whose client jar
 * holds FakeGame, and registers the status and launch commands over replaceable steps. It then
 * dispatches commands through the real dispatcher. Each test writes the script FakeGame follows,
 * changes settings, launches and waits for the finished progress event. It then checks log lines,
 * statuses, hook output, captured stdout or the reply text. Every failure path must return its
 * text as the reply and leave the running flag clear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "base/json.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "core/core_commands.h"
#include "core/dispatcher.h"
#include "install/launcher.h"
#include "launch/launch_commands.h"
#include "launch/launch_pipeline.h"
#include "recording_sink.h"
#include "recording_window.h"
#include "support/fake_clock.h"
#include "support/fake_game.h"
#include "support/headless_backend.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;

// The progress payload that closes every successful launch in these tests; waiting for it means
// the game run and its relays are done.
constexpr std::string_view kGameFinished = R"({"status":"finished","progress":0.0,"detail":null})";

using core::headless::ThreadSpawner;

// A data folder with version 1.20.1 installed: its document and a client jar holding FakeGame.
struct LaunchBackend {
    test::TempDir dir;
    fs::path data = dir / ".kelo";
    fs::path instance = data / "instances/1.20.1";
    test_support::RecordingSink events;
    test_support::RecordingWindow window;
    test::RecordingOpener opener;
    core::StartupClock startup{std::chrono::steady_clock::now()};
    core::AppState state{data, core::default_launcher_state()};
    core::AppHandle app{data,   net::Endpoints(), events,  &window,
                        opener, nullptr,          startup, [] { return std::optional<std::uint64_t>(); }};
    core::CommandTable table;
    runtime::SteadyClock clock;
    test::FakeClock idle_clock;
    test::FakeSleeper sleeper{idle_clock};
    std::string failing_step;  // "install_libraries": that step fails
    std::unique_ptr<LaunchServices> services;
    ThreadSpawner threads;  // last: command tasks end before what they use goes

    // The document's game arguments carry the player name, version name and token templates, so
    // the game's "arg:" lines show what the launch substituted.
    LaunchBackend() {
        test::write_file(data / "versions/1.20.1/1.20.1.json", R"({"id": "1.20.1", "type": "release",
            "mainClass": "FakeGame", "libraries": [],
            "arguments": {"jvm": ["-cp", "${classpath}"], "game": ["--username", "${auth_player_name}",
                          "--version", "${version_name}", "--token", "${auth_access_token}"]}})");
        test::jar_builder()
            .file("FakeGame.class", kelo::test::fake_game_class_bytes(), test::ZipMethod::stored)
            .write(data / "versions/1.20.1/1.20.1.jar");
        // Command tasks run on threads from this spawner, so replies arrive on another thread and
        // call() has to block on a future.
        app.spawn = threads.spawn();
        LaunchSteps steps;
        // Only profile "steve" resolves, to an offline session named Steve; any other profile
        // gives "Profile not found".
        steps.identity = [](core::AppState&, std::string_view profile) -> Result<install::GameAuth> {
            if (profile != "steve") return fail("Profile not found");
            return install::offline_auth("Steve");
        };
        // Always fails, so any launch that needs a loader lookup stops with "no loaders".
        steps.pick_loader_version = [](std::string_view, std::string_view) -> Result<std::string> {
            return fail("no loaders");
        };
        steps.required_java_major = [](std::string_view) { return 17u; };
        steps.ensure_java_runtime = [](std::string_view, core::EventSink&) -> Result<fs::path> {
            return fs::path("/usr/bin/java");
        };
        // Loads the requested game's document from versions/<mc>/<mc>.json under the data root
        // into the launcher.
        steps.create_launcher = [](const fs::path& root, const fs::path& java, const std::string& mc,
                                   const std::string&,
                                   const std::string&) -> Result<std::unique_ptr<install::Launcher>> {
            auto launcher = std::make_unique<install::Launcher>(root, java);
            launcher->mc_version = mc;
            launcher->version_document = Json::parse(test::read_file(root / "versions" / mc / (mc + ".json")));
            return launcher;
        };
        // Each install step succeeds unless failing_step names it; all three then fail with the
        // same download message, so those cases differ only in which step stops.
        auto step = [this](std::string name) {
            return [this, name](install::Launcher&) -> Result<void> {
                if (failing_step == name) return fail("Failed to download library: example.jar");
                return success();
            };
        };
        steps.install_version = step("install_version");
        steps.install_assets = step("install_assets");
        steps.install_libraries = step("install_libraries");
        // The steps are moved into the services before the launch commands are registered against
        // them; tests later swap single steps through services->steps.
        services = std::make_unique<LaunchServices>(std::move(steps), clock, sleeper);
        core::add_status_commands(table);
        add_launch_commands(table, *services);
    }

    ~LaunchBackend() { services.reset(); }

    // Dispatches one command with a JSON body and blocks until its reply callback fires; the
    // dispatcher accepting the invocation is itself checked.
    core::CommandReply call(std::string name, std::string body = "{}") {
        auto answer = std::make_shared<std::promise<core::CommandReply>>();
        auto future = answer->get_future();
        core::Invocation invocation{name, core::CallBody{std::move(body), false},
                                    [answer](core::CommandReply reply) { answer->set_value(std::move(reply)); }};
        EXPECT_TRUE(core::dispatch_command(table, state, app, std::move(invocation)));
        return future.get();
    }

    core::CommandReply launch(std::string version = "1.20.1", std::string profile = "steve") {
        return call("launch_game", Json{{"versionId", version}, {"profileId", profile}}.dump());
    }

    // Edits the shared launcher settings in place under their lock, so each test makes its changes
    // before launching.
    void settings(const std::function<void(core::LauncherState&)>& change) { change(**state.launcher_state.lock()); }
    // FakeGame follows this file in the instance folder; the tests use print, eprint, env,
    // wait-for and exit lines.
    void script(const std::string& text) { test::write_file(instance / "fakegame.txt", text); }

    // Each minecraft-log payload is one JSON string holding a line the game wrote.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> out;
        for (const auto& payload : events.payloads("minecraft-log"))
            out.push_back(Json::parse(payload).get<std::string>());
        return out;
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& payload : events.payloads("launch-progress"))
            out.push_back(Json::parse(payload)["status"].get<std::string>());
        return out;
    }
    bool has_line(const std::string& line) const {
        const auto lines = log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST(LaunchGame, StartsTheGameWithItsArgumentsEnvironmentAndHooks) {
    LaunchBackend b;
    // The game prints a line, reports two environment variables and exits cleanly.
    b.script("print hello\nenv KELO_TEST\nenv OTHER\nexit 0\n");
    b.settings([](core::LauncherState& s) {
        // Entries are split on commas and spaces around the name and the value are trimmed, while
        // the value keeps its inner space, as the "env OTHER=a b" line shows.
        s.environmentVariables = "KELO_TEST=yes, OTHER = a b";
        // Both hooks run in the instance folder with INST_NAME and INST_ID set to the identifier
        // 1.20.1, which is where pre.txt and post.txt are read back.
        s.preLaunchCommand = "printf %s $INST_NAME > pre.txt";
        s.postExitCommand = "printf %s $INST_ID > post.txt";
        s.memoryAmount = 1024;
    });
    auto reply = b.launch();
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, "null");
    ASSERT_TRUE(b.events.wait_for_event("launch-progress", kGameFinished));

    // "--width 854" is not in the version document, so the launch adds it; memoryAmount 1024
    // reaches the game as -Xmx1024M.
    for (const char* line : {"arg: --username", "arg: Steve", "arg: --version", "arg: 1.20.1", "arg: --width",
                             "arg: 854", "hello", "env KELO_TEST=yes", "env OTHER=a b", "jvm: -Xmx1024M"})
        EXPECT_TRUE(b.has_line(line)) << line;
    // canonical resolves links in the temporary path so it matches the working directory the game
    // reports.
    EXPECT_TRUE(b.has_line("cwd: " + fs::canonical(b.instance).string()));
    EXPECT_EQ(test::read_file(b.instance / "pre.txt"), "1.20.1");
    EXPECT_EQ(test::read_file(b.instance / "post.txt"), "1.20.1");
    EXPECT_TRUE(fs::exists(b.instance / "servers.dat"));
    const auto statuses = b.statuses();
    // Three install stages, then launching, success and finished, in this order.
    const std::vector<std::string> expected = {"installing_version", "installing_assets", "installing_libraries",
                                               "launching",          "success",           "finished"};
    EXPECT_EQ(statuses, expected);
    // After a clean exit nothing is running and no crash diagnostics are kept.
    EXPECT_EQ(b.call("is_game_running").text, "false");
    EXPECT_EQ(b.call("get_last_crash_diagnostics").text, "null");
}

TEST(LaunchGame, EveryFailureEndsWithItsTextAndClearsTheRunningFlag) {
    using Prepare = std::function<void(LaunchBackend&)>;
    struct Case {
        std::string version, profile, error;
        Prepare prepare;
    };
    const auto step_fails = [](std::string step) { return [step](LaunchBackend& b) { b.failing_step = step; }; };
    // Each case breaks one stage of the launch, and the fixture is rebuilt per case so no step
    // replacement or setting leaks into the next.
    const Case cases[] = {
        {"", "steve", "Invalid identifier", nullptr},
        {"../x", "steve", "Invalid identifier", nullptr},
        {"1.20.1", "nobody", "Profile not found", nullptr},
        {"1.20.1", "steve", "Invalid minecraft dir path", [](LaunchBackend& b) { b.app.data_dir = b.dir / "\xff"; }},
        {"fabric-loader-1.20.1-0.16.10", "steve", "no loaders", nullptr},
        {"1.20.1", "steve", "No Java for you",
         [](LaunchBackend& b) {
             b.services->steps.ensure_java_runtime = [](std::string_view, core::EventSink&) -> Result<fs::path> {
                 return fail("No Java for you");
             };
         }},
        {"1.20.1", "steve", "Version not found: 1.20.1",
         [](LaunchBackend& b) {
             b.services->steps.create_launcher =
                 [](const fs::path&, const fs::path&, const std::string& mc, const std::string&,
                    const std::string&) -> Result<std::unique_ptr<install::Launcher>> {
                 return fail("Version not found: " + mc);
             };
         }},
        {"1.20.1", "steve", "Failed to download library: example.jar", step_fails("install_version")},
        {"1.20.1", "steve", "Failed to download library: example.jar", step_fails("install_assets")},
        {"1.20.1", "steve", "Failed to download library: example.jar", step_fails("install_libraries")},
        // A version without a document on disk: the builder has nothing to build from.
        {"2.0", "steve", "Please install a version before launching",
         [](LaunchBackend& b) {
             b.services->steps.create_launcher =
                 [](const fs::path& root, const fs::path& java, const std::string&, const std::string&,
                    const std::string&) -> Result<std::unique_ptr<install::Launcher>> {
                 return std::make_unique<install::Launcher>(root, java);
             };
         }},
        {"1.20.1", "steve", "No such file or directory",
         [](LaunchBackend& b) {
             b.settings([](core::LauncherState& s) { s.wrapperCommand = "/nonexistent/wrapper"; });
         }},
    };
    for (const auto& c : cases) {
        LaunchBackend b;
        if (c.prepare) c.prepare(b);
        auto reply = b.launch(c.version, c.profile);
        // Every failure must come back as the reply, leave no game running and send no game log
        // line.
        EXPECT_FALSE(reply.ok) << c.error;
        EXPECT_EQ(reply.text, c.error);
        EXPECT_EQ(b.call("is_game_running").text, "false") << c.error;
        EXPECT_TRUE(b.events.payloads("minecraft-log").empty());
    }
}

TEST(LaunchGame, AJavaPathThatAnswersWinsOverTheProvidedRuntime) {
    struct Case {
        std::string name;
        std::optional<std::string> java_path;  // "{java}": a script that runs the real Java
        bool provided;
    };
    // Unset, blank, a program that exits 1 and one that cannot start all fall back to the provided
    // runtime. Only a path that runs successfully is used, and then ensure_java_runtime is not
    // called at all.
    const Case cases[] = {
        {"unset", std::nullopt, true},   {"blank", "   ", true},
        {"exits 1", "/bin/false", true}, {"cannot start", "/nonexistent/java", true},
        {"answers", "{java}", false},
    };
    for (const auto& c : cases) {
        LaunchBackend b;
        b.script("exit 0\n");
        // The space in the name shows the program stays one quoted part of the [LAUNCH] line.
        const fs::path wrapper_java = b.dir / "my java";
        test::write_file(wrapper_java, "#!/bin/sh\nexec /usr/bin/java \"$@\"\n");
        fs::permissions(wrapper_java, fs::perms::owner_all);
        int provided = 0;
        b.services->steps.ensure_java_runtime = [&provided](std::string_view, core::EventSink&) -> Result<fs::path> {
            ++provided;
            return fs::path("/usr/bin/java");
        };
        b.settings([&](core::LauncherState& s) {
            s.javaPath = c.java_path == "{java}" ? std::optional(wrapper_java.string()) : c.java_path;
        });
        // The [LAUNCH] line goes to stdout, so capture spans the whole run and ends only after the
        // finished event.
        testing::internal::CaptureStdout();
        auto reply = b.launch();
        const bool finished = reply.ok && b.events.wait_for_event("launch-progress", kGameFinished);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text;
        EXPECT_TRUE(finished) << c.name;
        EXPECT_EQ(provided, c.provided ? 1 : 0) << c.name;
        const std::string program = c.provided ? "/usr/bin/java" : wrapper_java.string();
        // The logged program is the one actually started, and the heap flag comes right after it.
        EXPECT_NE(out.find("[LAUNCH] \"" + program + "\" \"-Xmx"), std::string::npos) << c.name << "\n" << out;
    }
}

// A pre-launch command that exits 7 is reported on stdout with its code, and the game still starts
// and finishes.
TEST(LaunchGame, AFailingPreLaunchCommandIsOnlyLogged) {
    LaunchBackend b;
    b.script("print started\nexit 0\n");
    b.settings([](core::LauncherState& s) { s.preLaunchCommand = "exit 7"; });
    testing::internal::CaptureStdout();
    auto reply = b.launch();
    const bool finished = reply.ok && b.events.wait_for_event("launch-progress", kGameFinished);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_TRUE(finished);
    EXPECT_NE(out.find("[HOOK] 'exit 7' exited with exit code: 7\n"), std::string::npos) << out;
    EXPECT_TRUE(b.has_line("started"));
}

// The game blocks on wait-for until the go file exists, keeping the running flag set. A second
// launch meanwhile is refused with kAlreadyRunning, and the first still ends with finished.
TEST(LaunchGame, ASecondLaunchIsRefusedWhileTheFirstRuns) {
    LaunchBackend b;
    const fs::path go = b.dir / "go";
    b.script("print waiting\nwait-for " + go.string() + "\nexit 0\n");
    ASSERT_TRUE(b.launch().ok);
    ASSERT_TRUE(b.events.wait_for_event("minecraft-log", "\"waiting\""));
    EXPECT_EQ(b.call("is_game_running").text, "true");
    auto second = b.launch();
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.text, std::string(kAlreadyRunning));
    test::write_file(go, "");
    ASSERT_TRUE(b.events.wait_for_event("launch-progress", kGameFinished));
    EXPECT_EQ(b.statuses().back(), "finished");
}

// An out-of-memory line on stderr plus exit code 1 yields one crash diagnostic, whose first
// suggested action is set-ram.
TEST(LaunchGame, ACrashIsDiagnosedAndItsActionsWorkOnTheGameFolder) {
    LaunchBackend b;
    b.script("eprint Exception in thread main java.lang.OutOfMemoryError: Java heap space\nexit 1\n");
    ASSERT_TRUE(b.launch().ok);
    ASSERT_TRUE(b.events.wait_for_event("launch-progress", kGameFinished));
    const Json crash = Json::parse(b.call("get_last_crash_diagnostics").text);
    EXPECT_EQ(crash["exitCode"], 1);
    EXPECT_EQ(crash["actions"][0]["kind"], "set-ram");
    EXPECT_EQ(b.events.payloads("minecraft-crash-diagnostic").size(), 1u);

    // open-folder ignores its empty arg and opens the instance folder through the opener.
    auto opened = b.call("apply_crash_action", R"({"kind": "open-folder", "arg": ""})");
    ASSERT_TRUE(opened.ok) << opened.text;
    EXPECT_EQ(b.opener.opened().back().target, b.instance.string());
    // An arg of -1 ends with 512 MB allocated, as the reply text states.
    auto ram = b.call("apply_crash_action", R"({"kind": "set-ram", "arg": "-1"})");
    EXPECT_EQ(ram.text, "\"Memory allocated to 512 MB\"");
}

// Under a wrapper the game's output goes straight to the launcher's stdout instead of through the
// log relay. As a result, no minecraft-log event and no crash diagnostic is sent.
TEST(LaunchGame, AWrapperStartsTheGameWithoutRelays) {
    LaunchBackend b;
    b.script("print unseen\nexit 0\n");
    b.settings([](core::LauncherState& s) { s.wrapperCommand = "env KELO_WRAPPED=1"; });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(b.launch().ok);
    ASSERT_TRUE(b.events.wait_for_event("launch-progress", kGameFinished));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("unseen"), std::string::npos);
    EXPECT_TRUE(b.events.payloads("minecraft-log").empty());
    EXPECT_TRUE(b.events.payloads("minecraft-crash-diagnostic").empty());
}

}  // namespace
}  // namespace kelo::launch
