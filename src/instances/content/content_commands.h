// The content commands: install_content, remove_installed_content, list_installed_content,
// and the catalogue queries content_search, content_project, content_versions and
// get_instance_metadata.
#pragma once

#include "core/dispatcher.h"

namespace kelo::instances {

void add_content_commands(core::CommandTable& table);

}  // namespace kelo::instances
