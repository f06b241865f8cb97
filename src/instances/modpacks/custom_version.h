// The custom version document and the instance record of a new modpack instance, with the
// launcher's server list and game options applied to its folder.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "instances/modpacks/pack_version.h"

namespace kelo::instances::modpacks {

// The seven-key record, keys in byte order, pretty-printed without a final line feed.
std::string custom_version_text(const std::string& id, const PackVersion& version);

// Creates versions/<id> and instances/<id> (with parents), applies servers.dat and
// options.txt, and writes the record to versions/<id>/<id>.json and instances/<id>/instance.json.
// Gives the instance folder.
Result<std::filesystem::path> write_custom_version(const std::filesystem::path& data_dir, const std::string& id,
                                                   const PackVersion& version);

}  // namespace kelo::instances::modpacks
