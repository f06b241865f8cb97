#include "app/command_table.h"

#include "core/core_commands.h"
#include "instances/instance_folder_commands.h"

namespace kelo::app {

core::CommandTable build_command_table() {
    core::CommandTable table;
    core::add_settings_commands(table);
    core::add_status_commands(table);
    instances::add_instance_folder_commands(table);
    return table;
}

}  // namespace kelo::app
