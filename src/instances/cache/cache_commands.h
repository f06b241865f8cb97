// The object cache and storage commands: download_instance_file, verify_and_repair_content,
// clear_content_cache and get_storage_usage.
#pragma once

#include "core/dispatcher.h"
#include "install/shared_http_client.h"

namespace kelo::instances {

// `downloads` is the process's shared client; it must outlive the table.
void add_cache_commands(core::CommandTable& table, const install::SharedHttpClient& downloads);

}  // namespace kelo::instances
