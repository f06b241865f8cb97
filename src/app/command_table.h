// The table of every command the interface may invoke; each subsystem adds its own rows.
#pragma once

#include "core/dispatcher.h"

namespace kelo::app {

core::CommandTable build_command_table();

}  // namespace kelo::app
