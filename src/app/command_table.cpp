/*
 * Assembles the full command table from each subsystem's registration function, creating the
 * shared objects they need along the way. These are one Accounts over the profile and wardrobe
 * files, the launch services and the maker's account object. The last two are also stored in
 * services so the App can reach them.
 */
#include "app/command_table.h"

#include "accounts/account_commands.h"
#include "accounts/kelo/kelo_commands.h"
#include "accounts/skins/skin_commands.h"
#include "app/launch_steps.h"
#include "core/core_commands.h"
#include "core/data_layout.h"
#include "core/http_client_factory.h"
#include "install/version_commands.h"
#include "instances/cache/cache_commands.h"
#include "instances/content/content_commands.h"
#include "instances/files/file_commands.h"
#include "instances/modpacks/modpack_commands.h"
#include "instances/record/create_instance.h"
#include "instances/record/instance_folder_commands.h"
#include "instances/screenshots/screenshots.h"
#include "launch/launch_commands.h"
#include "runtime/unix_clock.h"

namespace kelo::app {

core::CommandTable build_command_table(const std::filesystem::path& data_dir, const net::Endpoints& endpoints,
                                       AppServices& services) {
    core::CommandTable table;
    core::add_settings_commands(table);
    core::add_status_commands(table);
    instances::add_instance_folder_commands(table);
    const core::DataLayout layout(data_dir);
    // Dereferences services.credentials, so that must be set before this runs.
    auto accounts = std::make_shared<accounts::Accounts>(
        layout.profiles(), layout.wardrobe(),
        accounts::AccountsDeps{endpoints, *services.credentials, services.sleeper, services.clock,
                               runtime::system_unix_clock(), [] { return core::build_http_client(); }});
    // The same Accounts reaches the launch steps, the skin commands and the account commands; it
    // is moved only into the last of these.
    services.launch = std::make_unique<launch::LaunchServices>(
        make_launch_steps(data_dir, endpoints, accounts, services.install_client), services.clock, services.sleeper);
    // Registered after services.launch is set, and given the object that services.launch now owns.
    launch::add_launch_commands(table, *services.launch);
    accounts::skins::add_skin_commands(table, accounts);
    accounts::add_account_commands(table, std::move(accounts));
    // Kept in services as well, so App::handle_deep_link passes sign-in callbacks to the same
    // object the commands use.
    services.kelo = std::make_shared<accounts::kelo::KeloAccount>(data_dir, endpoints, *services.credentials,
                                                                  runtime::system_unix_clock());
    accounts::kelo::add_kelo_commands(table, services.kelo);
    install::add_version_commands(table);
    instances::add_create_instance_command(table);
    instances::add_content_commands(table);
    instances::add_instance_file_commands(table);
    instances::add_cache_commands(table, services.install_client);
    instances::add_screenshot_commands(table);
    instances::modpacks::add_modpack_commands(table,
                                              std::make_shared<instances::modpacks::ModpackUploads>(services.clock));
    return table;
}

}  // namespace kelo::app
