// The application state that set-up builds once and every command borrows.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "core/crash_diagnostics.h"
#include "core/data_layout.h"
#include "core/launcher_state.h"
#include "core/poison_lock.h"

namespace kelo::core {

struct AppState {
    AppState(const std::filesystem::path& data_dir, LauncherState settings)
        : profiles_path(DataLayout(data_dir).profiles()),
          wardrobe_path(DataLayout(data_dir).wardrobe()),
          launcher_state(std::move(settings)) {}

    const std::filesystem::path profiles_path;
    const std::filesystem::path wardrobe_path;
    PoisonLock<LauncherState> launcher_state;
    PoisonLock<std::optional<CrashDiagnostics>> last_crash;
    std::atomic<bool> game_running{false};
    // The version the running launch plays, set and cleared together with `game_running`.
    PoisonLock<std::optional<std::string>> running_version_id;
};

}  // namespace kelo::core
