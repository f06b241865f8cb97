// Turns one modpack archive, in memory or in a file, into a new instance: a free id from the
// file name, the version document and instance record, the override folders, the pack's files
// one after another, and the server list and options applied. A refused, failed or cancelled
// pack leaves nothing behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "instances/modpacks/import_cancel.h"
#include "net/endpoints.h"

namespace kelo::instances::modpacks {

struct ModpackTarget {
    std::filesystem::path data_dir;
    net::Endpoints endpoints;  // the content service's resolve requests
};

// The new instance id, or one message text; on failure the reserved folders are removed.
Result<std::string> install_modpack_archive(const ModpackTarget& target, std::string_view file_name,
                                            std::string archive);
// The same for an archive in a file, read from there as each step needs it; texts name the
// archive by `file_name`. A `cancel` (not null) taken before the instance is kept ends it with
// its text, and the reserved folders are removed.
Result<std::string> install_modpack_file(const ModpackTarget& target, std::string_view file_name,
                                         const std::filesystem::path& archive, ImportCancel* cancel = nullptr);

}  // namespace kelo::instances::modpacks
