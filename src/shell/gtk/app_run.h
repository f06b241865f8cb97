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

// Deep links and a second start's arguments go to the back end (app::App), which decides
// what they mean. Quitting (the tray, the process plugin, SIGTERM) ends the back end's work
// and the process at once.
int app_run(int argc, char** argv);

class Backend;

Result<void> setup_app(ShellApp& app, Backend& backend);

}  // namespace kelo::shell
