// One archive format of modpacks: how it is recognised, what it asks for, which override
// folders it has and how its files are fetched. The installer runs the shared steps around
// these; a new format is one more file set and one more entry in `pack_formats`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "base/json.h"
#include "base/result.h"
#include "instances/modpacks/import_cancel.h"
#include "instances/modpacks/pack_version.h"
#include "instances/modpacks/verified_download.h"
#include "net/endpoints.h"
#include "net/http_client.h"

namespace kelo::instances::modpacks {

// What the file step of a format works with.
struct PackFiles {
    const std::filesystem::path& instance_dir;
    const net::HttpClient& downloads;  // built once per installation, reused for every file
    const net::Endpoints& endpoints;
    const ImportCancel* cancel = nullptr;  // seen before each file and at each piece of its download
    PackWrites* writes = nullptr;          // one for every file of the installation
};

struct PackFormat {
    std::string_view index_entry;  // its JSON document selects the format
    // Nothing is written before this; its failure refuses the pack.
    Result<PackVersion> (*read_version)(const Json& index);
    // Entry-name prefixes extracted in order, each ending in "/".
    std::vector<std::string> (*override_prefixes)(const Json& index);
    // Downloads the pack's files one after another into the instance folder.
    Result<void> (*fetch_files)(const Json& index, const PackFiles& files);
};

// In the order of detection: Modrinth first, then CurseForge.
const std::vector<const PackFormat*>& pack_formats();

}  // namespace kelo::instances::modpacks
