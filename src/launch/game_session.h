// A started game's session: the relays of its output, the delayed minimise and the exit
// monitor, which records play time, diagnoses a crash, restores the window and ends the launch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/poison_lock.h"
#include "launch/crash_diagnosis.h"
#include "launch/output_buffer.h"
#include "launch/quit_gate.h"
#include "launch/session_threads.h"
#include "platform/process.h"
#include "platform/unique_fd.h"
#include "runtime/clock.h"

namespace kelo::core {
struct AppState;
class EventSink;
class WindowHandle;
}  // namespace kelo::core

namespace kelo::launch {

inline constexpr std::string_view kGameLogEvent = "minecraft-log";
inline constexpr std::string_view kGameErrorEvent = "minecraft-error";
inline constexpr std::string_view kCrashDiagnosticEvent = "minecraft-crash-diagnostic";

// What the session threads reach besides the session itself; it outlives them.
struct SessionServices {
    core::AppState& state;
    core::EventSink& events;
    core::WindowHandle* window;  // none without a window
    std::filesystem::path data_dir;
    const runtime::Clock& clock;
    runtime::Sleeper& sleeper;
    CrashLookups crash_lookups;
    // The folder of the game whose diagnosis `last_crash` holds.
    core::PoisonLock<std::optional<std::filesystem::path>>& last_crash_folder;
};

struct GameSession {
    platform::Process process;
    std::string post_exit_command;  // expanded at launch; empty for none
    std::filesystem::path hook_folder;
    std::string version_id;
    std::shared_ptr<PlayRecord> play;
    std::shared_ptr<OutputBuffer> output_lines;
    std::int32_t memory_mb = 0;
    bool close_after_launch = false;
    bool refocus_on_game_close = false;
};

enum class GameStream { standard_output, standard_error };

// Reads the pipe to its end: each line (lossily decoded) is logged with its stream's tag,
// kept in the buffer and sent as "minecraft-log" or "minecraft-error". The caller has
// called `relay_started` on the buffer.
void relay_game_output(platform::UniqueFd pipe, GameStream stream, std::shared_ptr<OutputBuffer> buffer,
                       core::EventSink& events);
void relay_game_stdout(platform::UniqueFd pipe, std::shared_ptr<OutputBuffer> buffer, core::EventSink& events);
void relay_game_stderr(platform::UniqueFd pipe, std::shared_ptr<OutputBuffer> buffer, core::EventSink& events);

// Minimises the window 1.5 s after the start.
void minimize_after_launch(const SessionServices& services);

// The longest the monitor waits for the relays to read the game's last lines.
inline constexpr std::chrono::seconds kRelayDrainLimit{2};

// The launch settings a session keeps.
struct SessionSettings {
    std::string post_exit_command;  // expanded; empty for none
    std::filesystem::path hook_folder;
    std::string version_id;
    std::int32_t memory_mb = 0;
    bool minimize_on_launch = false;
    bool close_after_launch = false;
    bool refocus_on_game_close = false;
};

// Starts the command, then the delayed minimise (when asked), the relays of the pipes it has,
// "success", and the exit monitor, all on `threads`; the game's play time is tracked by
// `quit_gate` when one is given (its lock held by the caller). Fails with the system's text
// when the command cannot be started.
Result<void> start_game_session(const platform::Command& command, SessionSettings settings,
                                std::shared_ptr<const SessionServices> services, SessionThreads& threads,
                                QuitGate* quit_gate = nullptr);

// Runs the session to its end. The session length is taken when the game has exited, before
// the post-exit command, and recorded unless a quit recorded it already; the diagnosis waits for the relays (at most
// kRelayDrainLimit).
void monitor_game_process(GameSession session, const SessionServices& services);

}  // namespace kelo::launch
