// The back end of one data folder, built in one place for every front end: the application
// state, the handle the commands receive, the long-lived services, the command table and the
// worker pool, constructed and destroyed in the one right order. The front end hands in its
// inputs (event sink, window, opener, endpoints, credential store, task runner).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/services.h"
#include "base/json.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "core/dispatcher.h"
#include "net/endpoints.h"
#include "platform/credential_store.h"
#include "runtime/worker_pool.h"

namespace kelo::app {

// What a front end hands the back end; the references must outlive the App.
struct AppInputs {
    std::filesystem::path data_dir;
    net::Endpoints endpoints{};
    core::LauncherState settings{};  // as set-up loaded them
    core::EventSink& events;
    platform::Opener& opener;
    core::WindowHandle* window = nullptr;  // none without a window
    core::TotalMemory total_memory{};
    std::optional<std::chrono::steady_clock::time_point> start{};  // the process start
    // Null: the desktop's Secret Service (or its file fallback).
    std::unique_ptr<platform::CredentialStore> credentials{};
    // Empty: the App's own worker pool runs the spawned commands.
    core::Spawn spawn{};
    // Empty: every subsystem's rows (build_command_table).
    std::function<core::CommandTable(const std::filesystem::path& data_dir, const net::Endpoints& endpoints,
                                     AppServices& services)>
        build_table{};
};

class App {
public:
    explicit App(AppInputs inputs);
    // Waits for the spawned commands and the game sessions; after `quit` the process is
    // meant to end instead (see `quit`).
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // False, without answering, for a name not in the table. Inline commands run one at a
    // time, as on the shell's main thread, whichever thread calls.
    bool dispatch(core::Invocation invocation);
    // Dispatches and waits for the answer; an unknown name answers "Command {} not found".
    core::CommandReply call(std::string name, const Json& args = Json::object());
    // The same with the body as it arrived (JSON text or raw bytes).
    core::CommandReply call_with_body(std::string name, core::CallBody body);
    // Dispatches; the answer arrives in the future.
    std::future<core::CommandReply> call_async(std::string name, const Json& args = Json::object());

    // An address of one of the program's URL schemes that reached this start or a later one.
    // A sign-in callback of the maker's account completes that sign-in; any other is ignored.
    void handle_deep_link(const std::string& url);
    // A second start's arguments: its deep links, then the window brought forward.
    void handle_second_start(const std::vector<std::string>& args);
    // Removes, once and on the pool, the temporary files that killed writes left in the
    // instances (the shell calls it once its page has loaded).
    void remove_stale_temporary_files_once();

    // Ends what runs, at once, before the process ends: no game starts afterwards, and the
    // play time of a running game (which goes on in its own session) is recorded up to now.
    // Waits for nothing; the front end then ends the process without destroying the App, so
    // nothing the session threads and the pool's tasks still use is freed under them.
    void quit();
    // Takes a quit back when the process outlives it (a restart that could not exec): games
    // start again, and a running game's seconds after the quit are recorded at its end.
    void resume();

    core::AppState& state() { return *state_; }
    core::AppHandle& handle() { return handle_; }
    core::CommandTable& table() { return table_; }
    AppServices& services() { return *services_; }

private:
    std::future<core::CommandReply> call_async_with_body(std::string name, core::CallBody body);

    core::StartupClock startup_;
    std::unique_ptr<core::AppState> state_;
    core::AppHandle handle_;
    // After the state and the handle: its launches' session threads use them.
    std::unique_ptr<AppServices> services_;
    core::CommandTable table_;
    std::mutex inline_commands_;
    std::once_flag stale_files_swept_;
    // Last: ends first, before what its tasks use.
    std::unique_ptr<runtime::WorkerPool> pool_;
};

// Ends the process at once with `code`, after flushing the standard streams: no destructor
// runs, so threads still at work are not waited for and see nothing freed.
[[noreturn]] void end_process_now(int code);

}  // namespace kelo::app
