/*
 * Removes or opens an instance's folders by id. delete_instance checks the id and refuses while
 * that instance is being played. It then removes the instance root, the version folder and the
 * natives folder, keeping only the first failure. Only after all three are gone does it clear the
 * saved selection, and only if the selection named this id. open_version_folder creates the
 * instance root if it is missing and hands it to the app's opener.
 */
#include "instances/record/instance_folder_commands.h"

#include "base/json.h"
#include "base/os_error.h"
#include "core/data_layout.h"
#include "core/identifier.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

// A running game keeps playing from its folder on Linux even when the folder is removed;
// refusing keeps the world being played.
Result<void> refuse_while_played(core::AppState& state, const std::string& id) {
    // The running flag is read before the lock is taken, so the common case of no game running
    // needs no lock.
    if (!state.game_running.load()) return success();
    auto playing = state.running_version_id.with(
        [&](std::optional<std::string>& running) -> Result<bool> { return running && *running == id; });
    if (!playing) return fail(playing.error());
    if (*playing) return fail("No se puede eliminar la instancia mientras el juego está en ejecución");
    return success();
}

Result<Json> delete_instance(core::CommandCall& call, const std::string& id) {
    KELO_TRY(core::validate_identifier(id));
    KELO_TRY(refuse_while_played(call.state, id));

    const core::DataLayout data{call.app.data_dir};
    std::optional<std::string> first_failure;
    // `symlink_status` makes a link count as present even when its target is gone, so the link
    // itself is removed.
    for (const fs::path& path : {data.instance(id).root(), data.version_dir(id), data.natives_dir(id)}) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error))) continue;
        fs::remove_all(path, error);
        // A failure does not stop the loop; the other two paths are still removed, and only the
        // first error is reported.
        if (error && !first_failure)
            first_failure = "No se pudo eliminar " + path.string() + ": " + os_error_text(error);
    }
    // What is left of the instance stays selectable until it is gone.
    if (first_failure) return fail(*first_failure);

    auto saved = call.state.launcher_state.with([&](core::LauncherState& state) -> Result<void> {
        // The settings are saved only when the selection named the deleted id.
        if (!state.selectedVersionId || *state.selectedVersionId != id) return success();
        state.selectedVersionId.reset();
        return core::save_launcher_state(state, call.app.data_dir);
    });
    if (!saved) return fail(saved.error());
    return Json(nullptr);
}

Result<Json> open_version_folder(core::CommandCall& call, const std::string& id) {
    KELO_TRY(core::validate_identifier(id));
    const fs::path folder = core::DataLayout(call.app.data_dir).instance(id).root();
    std::error_code error;
    // A failed creation is not reported here; `open_path` then reports on the missing folder.
    if (!fs::exists(folder, error)) fs::create_directories(folder, error);
    KELO_TRY(call.app.opener.open_path(folder));
    return Json(nullptr);
}

}  // namespace

void add_instance_folder_commands(core::CommandTable& table) {
    // Both commands are answered inline on the caller's side.
    table.add(core::typed_command("open_version_folder", core::Run::inline_, {"versionId"}, open_version_folder));
    table.add(core::typed_command("delete_instance", core::Run::inline_, {"versionId"}, delete_instance));
}

}  // namespace kelo::instances
