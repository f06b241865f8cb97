// Process entry of the launcher: `app_run` builds the application context, sets up the
// shell's plugins, creates the window `main`, runs `setup_app` and the event loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "core/window_handle.h"
#include "shell/deep_links.h"
#include "shell/single_instance.h"

namespace kelo::shell {

class ShellApp;

// What the accounts subsystem adds to set-up; each member may be empty while it is missing.
struct AppHooks {
    // Set-up step 1: the deep-link listener.
    DeepLinks::Listener on_deep_link_urls;
    // A second start's arguments and working folder; the default brings the window forward.
    std::function<void(ShellApp& app, const SecondStart& start)> on_second_instance;
};

int app_run(int argc, char** argv, AppHooks hooks);

class Backend;

Result<void> setup_app(ShellApp& app, Backend& backend, const AppHooks& hooks);

}  // namespace kelo::shell
