/*
 * Runs a launch from request to started game. launch_game claims the game-running flag atomically
 * and lets a RunningGuard clear it on every failure; once the session has started, the session's
 * monitor clears it instead. run_launch_pipeline snapshots the settings and resolves the account,
 * game version, loader and Java. It has the launcher install the version, assets and libraries
 * while a task relays their progress. It then runs the pre-launch hook and builds, logs and starts
 * the command under the quit gate.
 */
#include "launch/launch_pipeline.h"

#include <atomic>
#include <iostream>
#include <system_error>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "core/data_layout.h"
#include "core/identifier.h"
#include "core/instance_record_file.h"
#include "install/document_file.h"
#include "install/launcher.h"
#include "instances/game_files/options_txt.h"
#include "instances/game_files/servers_dat.h"
#include "launch/command_line.h"
#include "launch/game_session.h"
#include "launch/game_version.h"
#include "launch/jvm_arguments.h"
#include "launch/launch_progress.h"
#include "launch/user_commands.h"
#include "platform/run_command.h"
#include "runtime/spawn.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTokenMask = "********";

// A missing, unreadable or oversized file, bad JSON or a non-object all give null, which
// choose_game_version passes over.
Json read_candidate(const fs::path& path, std::uint64_t size_limit) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return nullptr;
    auto text = read_whole_file(path, {.size_limit = size_limit});
    if (!text) return nullptr;
    auto parsed = parse_json(*text);
    return parsed && parsed->is_object() ? std::move(*parsed) : Json(nullptr);
}

// Clears the game-running flag unless the launch has been handed to its session.
class RunningGuard {
public:
    // Armed from construction, so any early return out of launch_game clears the flag.
    explicit RunningGuard(core::AppState& state) : state_(state) {}
    ~RunningGuard() {
        if (armed_) state_.game_running.store(false);
    }
    void handed_over() { armed_ = false; }

private:
    core::AppState& state_;
    bool armed_ = true;
};

}  // namespace

Result<platform::CapturedOutput> java_version_output(const std::string& program) {
    platform::Command probe;
    probe.program = program;
    probe.args = {"-version"};
    return platform::run_and_capture(std::move(probe));
}

// Every word is quoted, and each occurrence of the secret becomes the mask; the search resumes
// after the inserted mask. An empty secret skips masking, since finding an empty string matches at
// every position. With secret "abc", "x=abc" is logged as "x=********".
std::string launch_log_line(const fs::path& program, const std::vector<std::string>& args, std::string_view secret) {
    std::string line = "[LAUNCH] ";
    auto append_quoted = [&](std::string text) {
        if (!secret.empty())
            for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kTokenMask.size()))
                text.replace(at, secret.size(), kTokenMask);
        line += '"';
        line += text;
        line += '"';
    };
    append_quoted(program.string());
    for (const auto& arg : args) {
        line += ' ';
        append_quoted(arg);
    }
    line += '\n';
    return line;
}

Result<void> launch_game(core::AppState& state, core::AppHandle& app, LaunchServices& services,
                         std::string_view version_id, std::string_view profile_id) {
    bool idle = false;
    // Only the caller that turns the flag from false to true goes on; a second launch in the
    // meantime fails with kAlreadyRunning.
    if (!state.game_running.compare_exchange_strong(idle, true)) return fail(std::string(kAlreadyRunning));
    RunningGuard guard(state);
    KELO_TRY(run_launch_pipeline(state, app, services, version_id, profile_id));
    // Disarmed only after the session has started, so the flag stays set while the game runs.
    guard.handed_over();
    return success();
}

Result<void> run_launch_pipeline(core::AppState& state, core::AppHandle& app, LaunchServices& services,
                                 std::string_view version_id, std::string_view profile_id) {
    const LaunchSteps& steps = services.steps;
    // The identifier is checked before it is used to build instance and version paths.
    KELO_TRY(core::validate_identifier(version_id));
    // The settings are copied out under their lock, so the long steps below use one snapshot
    // without holding the lock.
    auto snapshot = state.launcher_state.with(
        [](core::LauncherState& settings) { return Result<core::LauncherState>(settings); });
    if (!snapshot) return fail(snapshot.error());
    const core::LauncherState settings = std::move(*snapshot);

    auto auth = steps.identity(state, profile_id);
    if (!auth) return fail(auth.error());

    const fs::path data_dir = app.data_dir;
    // A data folder path that is not valid UTF-8 ends the launch.
    if (!is_valid_utf8(data_dir.string())) return fail("Invalid minecraft dir path");
    const std::string id(version_id);
    const core::DataLayout layout{data_dir};
    const fs::path instance = layout.instance(id).root();

    // The instance record comes first, then the version document, each bounded by its own size
    // limit.
    auto choice =
        choose_game_version(id,
                            {read_candidate(layout.instance(id).instance_json(), core::kInstanceRecordLimit),
                             read_candidate(layout.version_document(id), install::kDocumentLimit)},
                            steps.neoforge_minecraft_version);
    // A loader version is looked up only when there is a loader, and only when needs_loader_lookup
    // says so.
    if (choice.loader && needs_loader_lookup(choice.loader_version)) {
        auto picked = steps.pick_loader_version(*choice.loader, choice.mc_version);
        if (!picked) return fail(picked.error());
        choice.loader_version = std::move(*picked);
    }

    std::string java;
    bool java_from_runtime = false;
    unsigned java_major = 0;
    const auto answers = [](const std::string& program) {
        auto output = java_version_output(program);
        return output && output->exit_code == 0;
    };
    // A configured Java is used only when it is not blank and its "-version" run exits with 0.
    // Otherwise the version's runtime is ensured, and its major is kept for the recheck after
    // install.
    if (settings.javaPath && has_non_whitespace(*settings.javaPath) && answers(*settings.javaPath)) {
        java = *settings.javaPath;
    } else {
        java_major = steps.required_java_major(choice.mc_version);
        auto ensured = steps.ensure_java_runtime(choice.mc_version, app.events);
        if (!ensured) return fail(ensured.error());
        java = ensured->string();
        java_from_runtime = true;
    }

    std::error_code error;
    fs::create_directories(data_dir, error);
    if (error) return fail("Could not create the data folder: " + error.message());

    // Declared before the launch context, so that the relay is joined after the context (and
    // with it the channel's senders) is gone.
    RelayFlush relay_flush;
    runtime::TaskHandle<void> progress_relay;
    // Without a loader, the launcher is created as vanilla with an empty loader version.
    auto created = steps.create_launcher(data_dir, java, choice.mc_version, choice.loader.value_or("vanilla"),
                                         choice.loader_version.value_or(""));
    if (!created) return fail(created.error());
    std::unique_ptr<install::Launcher> launcher = std::move(*created);

    fs::create_directories(instance, error);
    // Both files are best effort: a failure is logged and the launch goes on.
    if (auto written = instances::write_servers_dat(instance); !written)
        std::cerr << "[SERVERS] No se pudo configurar el servidor Principal: " << written.error() << "\n";
    if (auto written = instances::write_options_txt(instance); !written)
        std::cerr << "[OPTIONS] No se pudieron configurar las opciones: " << written.error() << "\n";

    launcher->game_dir = instance;
    launcher->auth = *auth;
    launcher->features.insert_or_assign("has_custom_resolution", "true");
    launcher->features.insert_or_assign("resolution_width", std::to_string(settings.screenWidth));
    launcher->features.insert_or_assign("resolution_height", std::to_string(settings.screenHeight));
    launcher->features.insert_or_assign("fullscreen", settings.fullscreen ? "true" : "false");
    for (auto& arg : compose_jvm_arguments(settings.memoryAmount, settings.jvmArguments))
        push_jvm_arg(*launcher, std::move(arg));

    // The receiver is subscribed before any install step runs, so the task sees the progress of
    // those steps.
    progress_relay = runtime::spawn([receiver = std::make_shared<runtime::BroadcastReceiver<install::StageProgress>>(
                                         launcher->progress_receiver.subscribe()),
                                     &app, &services, &relay_flush]() mutable {
        launch_progress_task(std::move(*receiver), app.events, services.clock, &relay_flush);
    });

    emit_launch_progress(app.events, {"installing_version", 0.1f, std::nullopt});
    KELO_TRY(steps.install_version(*launcher));
    if (java_from_runtime) {
        // The version document may only now say which Java the version needs.
        const unsigned needed = steps.required_java_major(choice.mc_version);
        // When the needed major has changed after install, the runtime is ensured again and the
        // launcher's Java path is replaced.
        if (needed != java_major) {
            auto ensured = steps.ensure_java_runtime(choice.mc_version, app.events);
            if (!ensured) return fail(ensured.error());
            java = ensured->string();
            launcher->java_path = *ensured;
        }
    }
    // Before each later stage is announced, this waits for the relay to catch up with the
    // launcher's sender.
    relay_flush.wait_for_relay(launcher->progress_sender);
    emit_launch_progress(app.events, {"installing_assets", 0.3f, std::nullopt});
    KELO_TRY(steps.install_assets(*launcher));
    relay_flush.wait_for_relay(launcher->progress_sender);
    emit_launch_progress(app.events, {"installing_libraries", 0.6f, std::nullopt});
    KELO_TRY(steps.install_libraries(*launcher));

    // The pre-launch hook runs in the instance folder with instance variables expanded, after all
    // installs and before the command is built.
    if (has_non_whitespace(settings.preLaunchCommand))
        run_hook_command(
            expand_instance_variables(settings.preLaunchCommand, id, instance, java, settings.jvmArguments),
            instance);
    relay_flush.wait_for_relay(launcher->progress_sender);
    emit_launch_progress(app.events, {"launching", 1.0f, std::nullopt});

    auto command = build_launch_command(*launcher);
    if (!command) return fail(command.error());
    for (auto& [name, value] : parse_environment_variables(settings.environmentVariables))
        command->set_env(std::move(name), std::move(value));
    // The access token is masked in the log only for "msa" accounts.
    std::cout << launch_log_line(command->program, command->args,
                                 auth->user_type == "msa" ? std::string_view(auth->access_token) : std::string_view())
              << std::flush;
    // Both streams are piped so the session's relays can read them.
    command->stdout_mode = platform::Stdio::pipe;
    command->stderr_mode = platform::Stdio::pipe;
    if (has_non_whitespace(settings.wrapperCommand)) *command = wrap_command(settings.wrapperCommand, *command);
    command->new_session = true;

    SessionSettings session;
    // The post-exit command is expanded now, with the Java finally chosen, and the monitor runs it
    // later.
    if (has_non_whitespace(settings.postExitCommand))
        session.post_exit_command =
            expand_instance_variables(settings.postExitCommand, id, instance, java, settings.jvmArguments);
    session.hook_folder = instance;
    session.version_id = id;
    session.memory_mb = settings.memoryAmount;
    session.minimize_on_launch = settings.minimizeOnLaunch;
    session.close_after_launch = settings.closeAfterLaunch;
    session.refocus_on_game_close = settings.refocusOnGameClose;

    auto session_services = std::make_shared<SessionServices>(SessionServices{
        state, app.events, app.main_window, data_dir, services.clock, services.sleeper,
        CrashLookups{steps.required_java_major, app.endpoints.url(net::Endpoint::gpu_driver, "/Download/index.aspx")},
        services.last_crash_folder});
    // No game starts once the program quits, however far the launch had come.
    auto admitted = services.quit_gate.admit();
    // A failed admission means the program is quitting; the guard then clears the flag.
    if (!admitted.owns_lock()) return fail(std::string(kQuitting));
    if (auto running = state.running_version_id.lock()) **running = id;
    auto started = start_game_session(*command, std::move(session), std::move(session_services), services.threads,
                                      &services.quit_gate);
    // The gate's lock is held through start_game_session, which tracks the play record while it is
    // held.
    admitted.unlock();
    if (!started) {
        // A failed start also clears the running version that was set just before.
        if (auto running = state.running_version_id.lock()) (**running).reset();
        return started;
    }
    // Dropping the launcher first releases its progress sender, so the relay's receiver can end
    // and the join can return.
    launcher.reset();
    (void)progress_relay.join();
    return success();
}

}  // namespace kelo::launch
