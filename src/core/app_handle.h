// What a command receives from its front end besides the state: the data folder, the outside
// services' base URLs, the event sink, the window, the opener, the task runner and the clock
// of the process start.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "core/event_sink.h"
#include "core/launcher_state.h"
#include "core/window_handle.h"
#include "net/endpoints.h"
#include "platform/opener.h"

namespace kelo::core {

// Runs a task on the runtime's worker pool; nobody waits for it.
using Spawn = std::function<void(std::function<void()>)>;

// The process start and the start-up time measured from it at its first request.
class StartupClock {
public:
    explicit StartupClock(std::optional<std::chrono::steady_clock::time_point> start) : start_(start) {}

    std::uint64_t startup_time_ms();

private:
    std::optional<std::chrono::steady_clock::time_point> start_;
    std::once_flag measured_;
    std::uint64_t startup_time_ms_ = 0;
};

struct AppHandle {
    std::filesystem::path data_dir;
    net::Endpoints endpoints;
    EventSink& events;
    WindowHandle* main_window = nullptr;  // none without a window
    platform::Opener& opener;
    Spawn spawn;
    StartupClock& startup;
    TotalMemory total_memory;
};

}  // namespace kelo::core
