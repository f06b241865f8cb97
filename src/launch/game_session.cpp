/*
 * Runs a started game from spawn to exit on background threads. start_game_session spawns the
 * command and starts up to four tasks: the delayed minimise, one relay per captured pipe and the
 * exit monitor. The relays and the monitor share one OutputBuffer. Each relay is registered with
 * relay_started and ends with relay_finished, so the monitor can wait for the last lines before
 * diagnosing. After the exit the monitor records play time, reports and stores any crash, restores
 * the window and clears the running state.
 */
#include "launch/game_session.h"

#include <cstdio>

#include "base/json.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "core/app_state.h"
#include "core/event_sink.h"
#include "core/window_handle.h"
#include "launch/launch_progress.h"
#include "launch/user_commands.h"
#include "platform/line_reader.h"

namespace kelo::launch {
namespace {

using namespace std::chrono_literals;

// Tag, line and newline are put together first, so each line goes out in a single fwrite to the
// stream that matches its source.
void log_line(GameStream stream, const std::string& line) {
    const bool out = stream == GameStream::standard_output;
    std::string text = out ? "[MC STDOUT] " : "[MC STDERR] ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out ? stdout : stderr);
}

// The folder is written only after the diagnosis, and not at all when the crash slot cannot be
// locked. The kept folder therefore belongs to the stored diagnosis.
void store_crash(const SessionServices& services, const CrashDiagnostics& diagnosis,
                 const std::filesystem::path& folder) {
    auto crash = services.state.last_crash.lock();
    if (!crash) return;
    **crash = diagnosis;
    if (auto kept = services.last_crash_folder.lock()) **kept = folder;
}

}  // namespace

void relay_game_output(platform::UniqueFd pipe, GameStream stream, std::shared_ptr<OutputBuffer> buffer,
                       core::EventSink& events) {
    const std::string_view event = stream == GameStream::standard_output ? kGameLogEvent : kGameErrorEvent;
    platform::LineReader reader(std::move(pipe));
    while (auto raw = reader.next_line()) {
        // Valid UTF-8 is moved through unchanged; anything else is replaced by a lossy conversion,
        // so the log, buffer and events carry valid text.
        std::string line = is_valid_utf8(*raw) ? std::move(*raw) : utf8_lossy(*raw);
        log_line(stream, line);
        buffer->append(line);
        events.emit(event, Json(std::move(line)));
    }
    buffer->relay_finished();
}

void relay_game_stdout(platform::UniqueFd pipe, std::shared_ptr<OutputBuffer> buffer, core::EventSink& events) {
    relay_game_output(std::move(pipe), GameStream::standard_output, std::move(buffer), events);
}

void relay_game_stderr(platform::UniqueFd pipe, std::shared_ptr<OutputBuffer> buffer, core::EventSink& events) {
    relay_game_output(std::move(pipe), GameStream::standard_error, std::move(buffer), events);
}

void minimize_after_launch(const SessionServices& services) {
    services.sleeper.sleep_for(1500ms);
    if (services.window) (void)services.window->minimize();
}

void monitor_game_process(GameSession session, const SessionServices& services) {
    if (session.close_after_launch) {
        services.sleeper.sleep_for(4s);
        if (services.window) (void)services.window->hide();
    }

    auto waited = session.process.wait();
    // A failed wait leaves the exit code unknown, which the diagnosis treats like a clean exit
    // unless the output shows a crash marker.
    const std::optional<std::int32_t> exit_code = waited ? std::optional<std::int32_t>(*waited) : std::nullopt;
    // Play time is measured right at exit, so the post-exit command's run time is not counted.
    const auto played = session.play->played();

    if (has_non_whitespace(session.post_exit_command))
        run_hook_command(session.post_exit_command, session.hook_folder);

    session.play->record(played);

    (void)session.output_lines->wait_for_relays(kRelayDrainLimit);
    // The output is joined only after waiting up to kRelayDrainLimit for the relays, so lines read
    // after that wait are not part of the diagnosis.
    const std::string output = session.output_lines->joined();
    if (auto diagnosis =
            diagnose_crash(output, exit_code, session.version_id, session.memory_mb, services.crash_lookups)) {
        services.events.emit(kCrashDiagnosticEvent, crash_diagnostics_json(*diagnosis));
        store_crash(services, *diagnosis, session.hook_folder);
    }

    if (services.window && (session.close_after_launch || session.refocus_on_game_close)) {
        (void)services.window->show();
        (void)services.window->unminimize();
        if (session.refocus_on_game_close) (void)services.window->set_focus();
    }

    if (auto running = services.state.running_version_id.lock()) (**running).reset();
    // The running flag is cleared after the version id, and this is what lets launch_game accept
    // the next launch.
    services.state.game_running.store(false);
    emit_launch_progress(services.events, {"finished", 0.0f, std::nullopt});
}

}  // namespace kelo::launch

namespace kelo::launch {

Result<void> start_game_session(const platform::Command& command, SessionSettings settings,
                                std::shared_ptr<const SessionServices> shared, SessionThreads& threads,
                                QuitGate* quit_gate) {
    const SessionServices& services = *shared;
    auto process = platform::spawn(command);
    if (!process) return fail(process.error());
    if (settings.minimize_on_launch) threads.start([shared] { minimize_after_launch(*shared); });
    auto buffer = std::make_shared<OutputBuffer>();
    auto play = std::make_shared<PlayRecord>(services.data_dir, settings.version_id, services.clock);
    if (quit_gate) quit_gate->track(play);
    if (auto out = process->take_stdout()) {
        // Each relay is registered before its thread starts, so the monitor's drain wait already
        // counts a relay that has not begun running.
        buffer->relay_started();
        // The move-only pipe sits in a shared_ptr so the lambda stays copyable; the pipe is moved
        // out once, when the relay runs.
        threads.start([pipe = std::make_shared<platform::UniqueFd>(std::move(out)), buffer, shared]() mutable {
            relay_game_stdout(std::move(*pipe), buffer, shared->events);
        });
    }
    if (auto err = process->take_stderr()) {
        buffer->relay_started();
        threads.start([pipe = std::make_shared<platform::UniqueFd>(std::move(err)), buffer, shared]() mutable {
            relay_game_stderr(std::move(*pipe), buffer, shared->events);
        });
    }
    emit_launch_progress(services.events, {"success", 1.0f, std::nullopt});
    auto session = std::make_shared<GameSession>(
        GameSession{std::move(*process), std::move(settings.post_exit_command), std::move(settings.hook_folder),
                    std::move(settings.version_id), std::move(play), std::move(buffer), settings.memory_mb,
                    settings.close_after_launch, settings.refocus_on_game_close});
    threads.start([session, shared] { monitor_game_process(std::move(*session), *shared); });
    return success();
}

}  // namespace kelo::launch
