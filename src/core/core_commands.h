// The commands the core answers itself: the status queries and the settings commands.
#pragma once

#include "core/dispatcher.h"

namespace kelo::core {

// is_game_running, get_startup_time, get_app_memory_usage.
void add_status_commands(CommandTable& table);

// get_launcher_state, update_launcher_state, select_profile, select_version.
void add_settings_commands(CommandTable& table);

}  // namespace kelo::core
