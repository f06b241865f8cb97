// Process entry of the launcher: `app_run` builds the application context, sets up the
// shell's plugins, creates the window `main`, runs `setup_app` and the event loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/command_dispatcher.h"
#include "core/event_sink.h"
#include "core/window_handle.h"
#include "shell/deep_links.h"
#include "shell/single_instance.h"

namespace kelo::shell {

class ShellApp;

// What the back end hands the shell; every member may be empty while its part is missing.
struct AppHooks {
    // Makes the command dispatcher once the shell exists; it sends events through `events`.
    std::function<std::unique_ptr<core::CommandDispatcher>(std::chrono::steady_clock::time_point start_instant,
                                                           core::EventSink& events,
                                                           std::function<std::shared_ptr<core::WindowHandle>()> main_window)>
        make_dispatcher;
    // Set-up step 1: the deep-link listener.
    DeepLinks::Listener on_deep_link_urls;
    // Set-up steps 2 to 6: legacy renames, migration, the instance passes, the settings and
    // the application state, given the data folder.
    std::function<void(const std::filesystem::path& data_dir)> prepare_data_and_state;
    // A second start's arguments and working folder; the default brings the window forward.
    std::function<void(ShellApp& app, const SecondStart& start)> on_second_instance;
};

int app_run(int argc, char** argv, AppHooks hooks);

Result<void> setup_app(ShellApp& app, const AppHooks& hooks);

}  // namespace kelo::shell
