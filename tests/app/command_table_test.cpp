// The real command table holds the interface's commands exactly: each name once, how it runs,
// and its argument keys in the order the rows take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/services.h"
#include "support/fake_credential_store.h"
#include "support/temp_dir.h"

namespace kelo::app {
namespace {

using core::Run;

// One expected command: its name, whether it runs inline or spawned on a task, and its argument
// keys in the exact order the built command's params() must list them.
struct Row {
    std::string name;
    Run run;
    std::vector<std::string> keys;
};

// The interface's commands: the inline ones first, then those that run on a task.
const std::vector<Row> kInterfaceCommands = {
    {"get_launcher_state", Run::inline_, {}},
    {"update_launcher_state", Run::inline_, {"newState"}},
    {"select_profile", Run::inline_, {"id"}},
    {"select_version", Run::inline_, {"id"}},
    {"is_game_running", Run::inline_, {}},
    {"get_startup_time", Run::inline_, {}},
    {"get_app_memory_usage", Run::inline_, {}},
    {"get_playtime_summary", Run::inline_, {}},
    {"get_last_crash_diagnostics", Run::inline_, {}},
    {"get_wardrobe", Run::inline_, {}},
    {"add_skin_to_wardrobe", Run::inline_, {"fileBytes", "name", "slim", "profileId"}},
    {"remove_skin_from_wardrobe", Run::inline_, {"id"}},
    {"open_version_folder", Run::inline_, {"versionId"}},
    {"delete_instance", Run::inline_, {"versionId"}},
    {"get_profiles", Run::spawned, {}},
    {"add_offline_profile", Run::spawned, {"username"}},
    {"discard_unreadable_profiles", Run::spawned, {}},
    {"get_versions", Run::spawned, {}},
    {"get_loader_mc_versions", Run::spawned, {"loader"}},
    {"resolve_loader_version", Run::spawned, {"loader", "mcVersion"}},
    {"list_java_installations", Run::spawned, {}},
    {"launch_game", Run::spawned, {"versionId", "profileId"}},
    {"apply_crash_action", Run::spawned, {"kind", "arg"}},
    {"start_msa_auth", Run::spawned, {}},
    {"poll_msa_auth", Run::spawned, {"flowId", "interval"}},
    {"refresh_profile_token", Run::spawned, {"profileId"}},
    {"refresh_profile_skin", Run::spawned, {"profileId"}},
    {"apply_skin", Run::spawned, {"profileId", "skinId"}},
    {"get_account_capes", Run::spawned, {"profileId"}},
    {"set_active_cape", Run::spawned, {"profileId", "capeId"}},
    {"remove_profile", Run::spawned, {"id"}},
    {"kelo_login", Run::spawned, {"provider"}},
    {"kelo_logout", Run::spawned, {}},
    {"kelo_get_user", Run::spawned, {}},
    {"kelo_is_authenticated", Run::spawned, {}},
    {"get_launcher_config", Run::spawned, {}},
    {"content_search",
     Run::spawned,
     {"provider", "kind", "query", "gameVersion", "loader", "offset", "limit", "sort"}},
    {"content_project", Run::spawned, {"provider", "projectId"}},
    {"content_versions", Run::spawned, {"provider", "projectId", "gameVersion", "loader"}},
    {"install_content", Run::spawned, {"instanceId", "provider", "projectId", "versionId", "kind"}},
    {"remove_installed_content", Run::spawned, {"instanceId", "kind", "fileName"}},
    {"list_installed_content", Run::spawned, {"instanceId"}},
    {"get_instance_metadata", Run::spawned, {"instanceId"}},
    {"list_screenshots", Run::spawned, {}},
    {"verify_and_repair_content", Run::spawned, {}},
    {"clear_content_cache", Run::spawned, {}},
    {"get_storage_usage", Run::spawned, {}},
    {"delete_instance_file", Run::spawned, {"instanceId", "subpath"}},
    {"extract_instance_zip_folder", Run::spawned, {"instanceId", "zipSubpath", "folderPrefix", "destSubpath"}},
    {"read_instance_zip_entry", Run::spawned, {"instanceId", "zipSubpath", "entryPath"}},
    {"download_instance_file", Run::spawned, {"instanceId", "url", "subpath"}},
    {"install_modpack", Run::spawned, {"provider", "projectId", "versionId"}},
    {"import_modpack", Run::spawned, {"fileName", "fileBytes"}},
    {"start_modpack_upload", Run::spawned, {"fileName", "fileSize"}},
    {"append_modpack_upload", Run::spawned, {"uploadId", "offset", "chunk"}},
    {"import_modpack_upload", Run::spawned, {"uploadId"}},
    {"cancel_modpack_upload", Run::spawned, {"uploadId"}},
    {"create_instance", Run::spawned, {"id", "baseVersion", "loader", "loaderVersion", "files"}},
};

// Builds the real table and checks it against kInterfaceCommands in both directions: same set of
// names, then for each row the same run kind and the same ordered keys.
TEST(BuildCommandTable, HoldsEveryInterfaceCommandAndNoOther) {
    test::TempDir dir;
    AppServices services;
    services.credentials = std::make_unique<test::FakeCredentialStore>();
    // The table is built over a ".kelo" folder inside a fresh temporary directory, with default
    // Endpoints and services whose credential store is the test's fake, so the build touches no
    // real data folder.
    const core::CommandTable table = build_command_table(dir / ".kelo", net::Endpoints(), services);

    // The rows are grouped by run kind, not by name, so the names are sorted before comparing. The
    // equality below therefore requires names() to come back sorted. A duplicated row would leave
    // a repeated name here that a table holding each name once cannot match.
    std::vector<std::string> expected;
    for (const Row& row : kInterfaceCommands) expected.push_back(row.name);
    std::sort(expected.begin(), expected.end());
    // The count pins the list itself: a row added or dropped without updating 58 stops the test
    // here, before any name is compared.
    ASSERT_EQ(expected.size(), 58u);
    // One comparison catches both a command missing from the table and an extra one the interface
    // does not name.
    EXPECT_EQ(table.names(), expected);

    for (const Row& row : kInterfaceCommands) {
        const core::Command* command = table.find(row.name);
        // A name absent from the table has already failed the comparison above, so it is skipped
        // here rather than dereferenced.
        if (!command) continue;  // named above
        // Streaming the row's name labels which command failed, since this loop checks every
        // command with the same assertions.
        EXPECT_EQ(command->run(), row.run) << row.name;
        std::vector<std::string> keys;
        // Keys are gathered in params() order, so two keys swapped still fail even when the set is
        // the same. For example, "profileId", "versionId" would not equal the row's "versionId",
        // "profileId" for launch_game.
        for (const core::Param& param : command->params()) keys.push_back(param.key);
        EXPECT_EQ(keys, row.keys) << row.name;
    }
}

}  // namespace
}  // namespace kelo::app
