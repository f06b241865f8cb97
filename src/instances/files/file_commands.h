// The instance file commands: delete_instance_file, extract_instance_zip_folder and
// read_instance_zip_entry.
#pragma once

#include "core/dispatcher.h"

namespace kelo::instances {

void add_instance_file_commands(core::CommandTable& table);

}  // namespace kelo::instances
