/*
 * Registers three inline status queries: whether a game is running, the startup time in
 * milliseconds, and the resident memory.
 */
#include "base/json.h"
#include "core/core_commands.h"
#include "platform/memory_info.h"

namespace kelo::core {

void add_status_commands(CommandTable& table) {
    table.add(typed_command("is_game_running", Run::inline_,
                            [](CommandCall& call) -> Result<Json> { return Json(call.state.game_running.load()); }));
    table.add(typed_command("get_startup_time", Run::inline_, [](CommandCall& call) -> Result<Json> {
        return Json(call.app.startup.startup_time_ms());
    }));
    table.add(typed_command("get_app_memory_usage", Run::inline_, [](CommandCall&) -> Result<Json> {
        // Shifting right by 20 turns bytes into whole MiB, rounding down; e.g. 157286400 bytes
        // gives 150, and an unknown size reports 0.
        return Json(platform::resident_memory().value_or(0) >> 20);
    }));
}

}  // namespace kelo::core
