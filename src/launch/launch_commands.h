// The launch subsystem's rows of the command table: launch_game, get_last_crash_diagnostics,
// apply_crash_action and get_playtime_summary.
#pragma once

namespace kelo::core {
class CommandTable;
}

namespace kelo::launch {

struct LaunchServices;

// `services` must outlive the table's use.
void add_launch_commands(core::CommandTable& table, LaunchServices& services);

}  // namespace kelo::launch
