/*
 * Registers the four inline launcher-settings commands. Each one reaches the shared state only
 * through the PoisonLock's with(), so reads and writes are serialized, and a poisoned lock fails
 * every one of them. Writes build the next state, check that it fits, then store it and save it to
 * the data folder, all under the same lock.
 */
#include "base/json.h"
#include "core/core_commands.h"
#include "core/identifier.h"

namespace kelo::core {
namespace {

Result<Json> get_launcher_state(CommandCall& call) {
    // Only the clone is taken under the lock; the conversion to JSON runs after the lock is
    // released.
    auto copy = call.state.launcher_state.with(
        [](LauncherState& state) -> Result<LauncherState> { return clone_launcher_state(state); });
    if (!copy) return fail(copy.error());
    return launcher_state_json(*copy);
}

Result<Json> update_launcher_state(CommandCall& call, LauncherState next) {
    auto saved = call.state.launcher_state.with([&](LauncherState& state) -> Result<void> {
        // Normalization against total memory comes before the fit check, so the check sees exactly
        // the values that will be stored.
        normalize_launcher_state(next, call.app.total_memory);
        KELO_TRY(check_launcher_state_fits(next));  // refused whole: the settings stay as they were
        state = std::move(next);
        return save_launcher_state(state, call.app.data_dir);
    });
    if (!saved) return fail(saved.error());
    return Json(nullptr);
}

template <std::optional<std::string> LauncherState::*Selection>
Result<Json> select(CommandCall& call, const std::string& id) {
    auto saved = call.state.launcher_state.with([&](LauncherState& state) -> Result<void> {
        // The selection is made on a copy, so a selection the fit check refuses leaves the stored
        // state untouched.
        LauncherState next = state;
        next.*Selection = id;
        KELO_TRY(check_launcher_state_fits(next));
        state = std::move(next);
        return save_launcher_state(state, call.app.data_dir);
    });
    if (!saved) return fail(saved.error());
    return Json(nullptr);
}

Result<Json> select_profile(CommandCall& call, const std::string& id) {
    return select<&LauncherState::selectedProfileId>(call, id);
}

Result<Json> select_version(CommandCall& call, const std::string& id) {
    // Only a version id is validated as an identifier; a profile id is stored as given.
    KELO_TRY(validate_identifier(id));
    return select<&LauncherState::selectedVersionId>(call, id);
}

}  // namespace

void add_settings_commands(CommandTable& table) {
    table.add(typed_command("get_launcher_state", Run::inline_, get_launcher_state));
    table.add(typed_command("update_launcher_state", Run::inline_, {"newState"}, update_launcher_state));
    table.add(typed_command("select_profile", Run::inline_, {"id"}, select_profile));
    table.add(typed_command("select_version", Run::inline_, {"id"}, select_version));
}

}  // namespace kelo::core
