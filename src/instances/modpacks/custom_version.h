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

// Creates versions/<id> and instances/<id> (with parents) and writes the record to
// versions/<id>/<id>.json and instances/<id>/instance.json; gives the instance folder. The
// server list and options are applied once, by the installer after the pack's files: a failed
// installation is removed whole, so an earlier pass could never be seen, and each pass syncs
// its files to disk.
Result<std::filesystem::path> write_custom_version(const std::filesystem::path& data_dir, const std::string& id,
                                                   const PackVersion& version);

}  // namespace kelo::instances::modpacks
