// The table of every command the interface may invoke; each subsystem adds its own rows.
#pragma once

#include <filesystem>

#include "app/services.h"
#include "core/dispatcher.h"
#include "net/endpoints.h"

namespace kelo::app {

// `services` must outlive the table.
core::CommandTable build_command_table(const std::filesystem::path& data_dir, const net::Endpoints& endpoints,
                                       AppServices& services);

}  // namespace kelo::app
