// CurseForge's zip: manifest.json with its game version, mod loaders and project files, the
// files resolved one by one through the content service, and the manifest's override folder.
#pragma once

#include "instances/modpacks/pack_format.h"

namespace kelo::instances::modpacks {

const PackFormat& curseforge_format();

// The resolve request of one file: `kCurseForgeFile` with the pairs project_id, file_id.
std::string curseforge_resolve_url(const net::Endpoints& endpoints, std::uint64_t project_id, std::uint64_t file_id);

// The last segment of the address's path, raw; "download" when there is none.
std::string last_path_segment(std::string_view url);

}  // namespace kelo::instances::modpacks
