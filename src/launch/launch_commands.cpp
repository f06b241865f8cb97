/*
 * Registers the launch subsystem's four commands; launch_game and apply_crash_action run spawned,
 * while the two queries run inline.
 */
#include "launch/launch_commands.h"

#include "base/json.h"
#include "core/dispatcher.h"
#include "launch/crash_actions.h"
#include "launch/launch_pipeline.h"
#include "launch/playtime.h"

namespace kelo::launch {

void add_launch_commands(core::CommandTable& table, LaunchServices& services) {
    using core::CommandCall;
    using core::typed_command;
    using Text = const std::string&;
    table.add(typed_command("launch_game", core::Run::spawned, {"versionId", "profileId"},
                            [&services](CommandCall& call, Text version_id, Text profile_id) -> Result<Json> {
                                // On success the command answers null, and the game keeps running
                                // in its session.
                                KELO_TRY(launch_game(call.state, call.app, services, version_id, profile_id));
                                return Json(nullptr);
                            }));
    table.add(typed_command("get_last_crash_diagnostics", core::Run::inline_, [](CommandCall& call) -> Result<Json> {
        auto crash = call.state.last_crash.lock();
        if (!crash) return fail(crash.error());
        // Answers null when no diagnosis is stored; a failed lock is returned as the error.
        return **crash ? crash_diagnostics_json(***crash) : Json(nullptr);
    }));
    table.add(typed_command(
        "apply_crash_action", core::Run::spawned, {"kind", "arg"},
        [&services](CommandCall& call, Text kind, Text arg) -> Result<Json> {
            std::optional<std::filesystem::path> folder;
            // A failed lock or no kept folder leaves the folder absent, and the action is still
            // applied.
            if (auto kept = services.last_crash_folder.lock()) folder = **kept;
            CrashActionContext context{call.state, call.app.data_dir, call.app.opener, std::move(folder)};
            auto message = apply_crash_action(kind, arg, context);
            if (!message) return fail(message.error());
            // The action's message goes back as a JSON string.
            return Json(*message);
        }));
    table.add(typed_command("get_playtime_summary", core::Run::inline_, [](CommandCall& call) -> Result<Json> {
        return get_playtime_summary(call.app.data_dir);
    }));
}

}  // namespace kelo::launch
