// The two commands that act on a whole instance folder by its id: delete_instance and
// open_version_folder, both answered inline.
#pragma once

#include "core/dispatcher.h"

namespace kelo::instances {

void add_instance_folder_commands(core::CommandTable& table);

}  // namespace kelo::instances
