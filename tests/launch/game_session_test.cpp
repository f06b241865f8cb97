/*
 * Runs child processes through start_game_session and checks what a session reports: relayed
 * output lines, the crash diagnosis, the stored last crash, play time, window operations and
 * sleeps. SessionFixture wires one SessionServices from a recording sink and window, a fake clock
 * and sleeper, and a Java lookup fixed at 17. play() writes a FakeGame script into the instance
 * folder, starts the session and waits for the finished progress event. SessionThreads lives
 * inside that scope, so every session thread has ended before any check reads the shared state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "core/app_state.h"
#include "core/launcher_state.h"
#include "launch/game_session.h"
#include "launch/playtime.h"
#include "recording_sink.h"
#include "recording_window.h"
#include "support/fake_clock.h"
#include "support/fake_game.h"
#include "support/temp_dir.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::RecordedEvent;

// The last progress event of a session: play waits for it, and one check confirms nothing follows
// it.
constexpr std::string_view kFinished = R"({"status":"finished","progress":0.0,"detail":null})";

struct SessionFixture {
    test::TempDir dir;
    core::AppState state{dir.path(), core::default_launcher_state()};
    test_support::RecordingSink sink;
    test_support::RecordingWindow window;
    test::FakeClock clock;
    test::FakeSleeper sleeper{clock};
    // Receives the folder of a game that crashed; the first test expects the instance folder
    // there.
    core::PoisonLock<std::optional<fs::path>> crash_folder;
    std::shared_ptr<SessionServices> services = std::make_shared<SessionServices>(
        SessionServices{state,
                        sink,
                        &window,
                        dir.path(),
                        clock,
                        sleeper,
                        {[](std::string_view) { return 17u; }, "https://drivers.example/Download/index.aspx"},
                        crash_folder});
    fs::path instance = dir / "instances/1.20.1";

    SessionFixture() { fs::create_directories(instance); }

    // Runs FakeGame with the script through a whole session and waits for its end.
    void play(const std::string& script, SessionSettings settings = {}) {
        test::write_file(instance / "fakegame.txt", script);
        platform::Command command;
        command.program = "java";
        command.args = {"-Xshare:auto", "-cp", kelo::test::fake_game_classes().string(), "FakeGame", "--demo-arg"};
        command.working_dir = instance;
        command.stdout_mode = platform::Stdio::pipe;
        command.stderr_mode = platform::Stdio::pipe;
        command.new_session = true;
        // Defaults are filled only when unset, so a test sets just what it changes; the 4096 MB
        // default leads to the 6144 MB suggestion.
        if (settings.version_id.empty()) settings.version_id = "1.20.1";
        if (settings.hook_folder.empty()) settings.hook_folder = instance;
        if (settings.memory_mb == 0) settings.memory_mb = 4096;
        // Set before the start; each finished session is expected to clear it.
        state.game_running = true;
        {
            SessionThreads threads;
            ASSERT_TRUE(start_game_session(command, std::move(settings), services, threads));
            ASSERT_TRUE(sink.wait_for_event("launch-progress", kFinished));
        }  // every session thread joined
    }

    // Each payload is a JSON string holding one line.
    std::vector<std::string> lines(std::string_view event) const {
        std::vector<std::string> out;
        for (const auto& payload : sink.payloads(event)) out.push_back(Json::parse(payload).get<std::string>());
        return out;
    }
};

TEST(GameSession, RelaysEveryLineAndDiagnosesFromTheLastOnes) {
    SessionFixture f;
    // Five thousand numbered lines come first, followed by raw lines whose expected forms are
    // checked below: "ok", "bad", a replacement character and "no-newline".
    std::string script = "lines 5000\nraw 6f6b0d0a\nraw 6261640aff0a\n";
    script += "print Mod ID: 'forge', Requested by: 'examplemod'\neprint ---- Minecraft Crash Report ----\n";
    script += "raw 6e6f2d6e65776c696e65\nexit 1\n";
    SessionSettings settings;
    settings.refocus_on_game_close = true;
    f.play(script, settings);

    const auto out = f.lines("minecraft-log");
    ASSERT_GE(out.size(), 5004u);
    // FakeGame reports its argument and working folder as its first two lines.
    EXPECT_EQ(out[0], "arg: --demo-arg");
    EXPECT_EQ(out[1], "cwd: " + fs::canonical(f.instance).string());
    const std::vector<std::string> last(out.end() - 4, out.end());
    EXPECT_EQ(last, (std::vector<std::string>{"bad", "\xEF\xBF\xBD", "Mod ID: 'forge', Requested by: 'examplemod'",
                                              "no-newline"}));
    EXPECT_EQ(out[out.size() - 5], "ok");
    // Standard error lines go to their own event.
    EXPECT_EQ(f.lines("minecraft-error"), (std::vector<std::string>{"---- Minecraft Crash Report ----"}));

    const auto crash = f.sink.payloads("minecraft-crash-diagnostic");
    ASSERT_EQ(crash.size(), 1u);
    const Json diagnosis = Json::parse(crash[0]);
    EXPECT_EQ(diagnosis["exitCode"], 1);
    EXPECT_EQ(diagnosis["reason"], "Mod loading issue detected with: examplemod");
    EXPECT_EQ(diagnosis["actions"][0]["hint"], "Mod is built for a different game/loader version");
    const std::string tail = diagnosis["tail"];
    // The tail spans the end of both streams, including a final line that had no newline.
    EXPECT_NE(tail.find("line 5000"), std::string::npos);
    EXPECT_NE(tail.find("no-newline"), std::string::npos);

    auto stored = f.state.last_crash.lock();
    ASSERT_TRUE(stored && stored->operator*().has_value());
    EXPECT_EQ((**stored)->reason, "Mod loading issue detected with: examplemod");
    EXPECT_EQ(**f.crash_folder.lock(), f.instance);
    EXPECT_FALSE(f.state.game_running);
    EXPECT_EQ(f.sink.events().back().payload, kFinished);
    // refocus_on_game_close brings the window back after the game ends.
    EXPECT_EQ(f.window.operations(), (std::vector<std::string>{"show", "unminimize", "focus"}));
}

TEST(GameSession, OutOfMemoryOnStandardErrorSuggestsMoreMemory) {
    SessionFixture f;
    // Out of memory on standard error makes a crash even with exit 0; 4096 MB leads to a 6144 MB
    // suggestion.
    f.play("elines 3000\neprint java.lang.OutOfMemoryError: Java heap space\nexit 0\n");
    const auto crash = f.sink.payloads("minecraft-crash-diagnostic");
    ASSERT_EQ(crash.size(), 1u);
    const Json diagnosis = Json::parse(crash[0]);
    EXPECT_EQ(diagnosis["exitCode"], 0);
    EXPECT_EQ(diagnosis["actions"][0]["arg"], "6144");
    EXPECT_TRUE(f.window.operations().empty());
}

TEST(GameSession, CleanExitRecordsPlayTimeMeasuredBeforeThePostExitCommand) {
    SessionFixture f;
    const fs::path go = f.dir / "go";
    // The game waits for the go file, so the clock moves 90 s while the game is still running;
    // only then is the game allowed to exit.
    f.sink.on_event = [&](const RecordedEvent& event) {
        if (event.name == "minecraft-log" && event.payload == "\"tick\"") {
            f.clock.advance(90s);
            test::write_file(go, "");
        }
    };
    // The post-exit command moves the clock only through its own duration, which must not count.
    SessionSettings settings;
    // The command runs in the instance folder, where its output file is read back.
    settings.post_exit_command = "printf done > post-exit.txt";
    settings.close_after_launch = true;
    f.play("print tick\nwait-for " + go.string() + "\nexit 0\n", settings);

    EXPECT_TRUE(f.sink.payloads("minecraft-crash-diagnostic").empty());
    EXPECT_FALSE(f.state.last_crash.lock()->operator*().has_value());
    EXPECT_EQ(test::read_file(f.instance / "post-exit.txt"), "done");
    const PlaytimeStore store = load_playtime(f.dir.path());
    // 90 s of play and the 4 s before the window was hidden, which the fake sleeper adds.
    EXPECT_EQ(store.totalSeconds, 94u);
    EXPECT_EQ(store.versions.at("1.20.1"), 94u);
    EXPECT_EQ(store.lastPlayed.count("1.20.1"), 1u);
    // close_after_launch waits 4 s before hiding the window, then shows and unminimizes it after
    // exit.
    EXPECT_EQ(f.sleeper.sleeps(), (std::vector<runtime::Duration>{4s}));
    EXPECT_EQ(f.window.operations(), (std::vector<std::string>{"hide", "show", "unminimize"}));
}

TEST(GameSession, ShortSessionRecordsNothingAndKeepsTheEarlierCrash) {
    SessionFixture f;
    // Exit 3 is stored as the crash. The later clean run moves no clock time, so it writes no play
    // time and leaves that crash in place.
    f.play("exit 3\n");
    ASSERT_EQ(f.sink.payloads("minecraft-crash-diagnostic").size(), 1u);
    f.play("exit 0\n");
    EXPECT_EQ(f.sink.payloads("minecraft-crash-diagnostic").size(), 1u);
    EXPECT_EQ((**f.state.last_crash.lock())->exitCode, 3);
    EXPECT_FALSE(fs::exists(playtime_path(f.dir.path())));
}

TEST(GameSession, AGameKilledBySignalCountsAsCrashed) {
    SessionFixture f;
    test::write_file(f.instance / "fakegame.txt", "");
    platform::Command command;
    command.program = "/bin/sh";
    // The shell kills itself with signal 9, which is expected to surface as exit code 137.
    command.args = {"-c", "kill -9 $$"};
    command.working_dir = f.instance;
    command.stdout_mode = platform::Stdio::pipe;
    command.stderr_mode = platform::Stdio::pipe;
    f.state.game_running = true;
    {
        SessionThreads threads;
        SessionSettings settings;
        settings.hook_folder = f.instance;
        // An unknown id still works, because the lookup answers 17 for any id.
        settings.version_id = "x";
        ASSERT_TRUE(start_game_session(command, settings, f.services, threads));
        ASSERT_TRUE(f.sink.wait_for_event("launch-progress", kFinished));
    }
    const auto crash = f.sink.payloads("minecraft-crash-diagnostic");
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(Json::parse(crash[0])["exitCode"], 137);
}

TEST(GameSession, MinimisesAfterTheStartWhenAsked) {
    SessionFixture f;
    SessionSettings settings;
    settings.minimize_on_launch = true;
    f.play("exit 0\n", settings);
    EXPECT_EQ(f.window.operations(), (std::vector<std::string>{"minimize"}));
    // minimize_on_launch waits 1500 ms before minimizing.
    EXPECT_EQ(f.sleeper.sleeps(), (std::vector<runtime::Duration>{1500ms}));
}

TEST(OutputBuffer, KeepsTheLastLines) {
    OutputBuffer buffer;
    // After 5000 appends the buffer starts at l3001, so 2000 lines remain; joined separates them
    // with \n and adds no trailing newline.
    for (int i = 1; i <= 5000; ++i) buffer.append(std::string("l").append(std::to_string(i)));
    EXPECT_EQ(buffer.size(), kKeptOutputLines);
    const std::string joined = buffer.joined();
    EXPECT_TRUE(joined.starts_with("l3001\nl3002\n"));
    EXPECT_TRUE(joined.ends_with("\nl5000"));
}

}  // namespace
}  // namespace kelo::launch
