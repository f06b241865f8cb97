// The play command: `launch_game` guards against a second launch and runs the pipeline that
// checks, prepares and installs what a version needs and starts the game with its session.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/poison_lock.h"
#include "install/game_auth.h"
#include "launch/quit_gate.h"
#include "launch/session_threads.h"
#include "platform/run_command.h"
#include "runtime/clock.h"

namespace kelo::core {
struct AppState;
struct AppHandle;
class EventSink;
}  // namespace kelo::core
namespace kelo::install {
struct Launcher;
}

namespace kelo::launch {

inline constexpr std::string_view kAlreadyRunning = "Игра уже запускается или запущена";

// The pipeline's calls into the accounts, catalogue and install subsystems.
struct LaunchSteps {
    // The profile's identity; refreshes and stores a Microsoft session that has grown old.
    std::function<Result<install::GameAuth>(core::AppState&, std::string_view profile_id)> identity;
    std::function<Result<std::string>(std::string_view loader, std::string_view mc_version)> pick_loader_version;
    std::optional<std::string> (*neoforge_minecraft_version)(std::string_view loader_version) = nullptr;
    std::function<unsigned(std::string_view version_id)> required_java_major;
    // Reports its download as "launch-progress" events on `events`.
    std::function<Result<std::filesystem::path>(std::string_view mc_version, core::EventSink& events)>
        ensure_java_runtime;
    // A launch context with its version part resolved ("vanilla" and "" without a loader).
    std::function<Result<std::unique_ptr<install::Launcher>>(
        const std::filesystem::path& root, const std::filesystem::path& java, const std::string& mc_version,
        const std::string& loader, const std::string& loader_version)>
        create_launcher;
    std::function<Result<void>(install::Launcher&)> install_version;
    std::function<Result<void>(install::Launcher&)> install_assets;
    std::function<Result<void>(install::Launcher&)> install_libraries;
};

// What launches keep for the life of the process. Declare it after the state and the
// handle it serves: its session threads are joined first.
struct LaunchServices {
    LaunchServices(LaunchSteps launch_steps, const runtime::Clock& clock_, runtime::Sleeper& sleeper_)
        : steps(std::move(launch_steps)), clock(clock_), sleeper(sleeper_) {}

    LaunchSteps steps;
    const runtime::Clock& clock;
    runtime::Sleeper& sleeper;
    // The folder the game of the last crash ran in, for its crash actions.
    core::PoisonLock<std::optional<std::filesystem::path>> last_crash_folder;
    QuitGate quit_gate;
    SessionThreads threads;
};

// Refused with kAlreadyRunning while a launch or game runs; every failure clears the flag.
Result<void> launch_game(core::AppState& state, core::AppHandle& app, LaunchServices& services,
                         std::string_view version_id, std::string_view profile_id);

Result<void> run_launch_pipeline(core::AppState& state, core::AppHandle& app, LaunchServices& services,
                                 std::string_view version_id, std::string_view profile_id);

// Runs the program with "-version" and waits for it: its exit code and captured output, or
// the system's text when it cannot be started.
Result<platform::CapturedOutput> java_version_output(const std::string& program);

// The "[LAUNCH] " line: the program and each argument in double quotes, `secret` masked.
std::string launch_log_line(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::string_view secret);

}  // namespace kelo::launch
