// Modrinth's .mrpack: modrinth.index.json with its dependencies and file list, and the folders
// overrides/ and then client-overrides/.
#pragma once

#include "instances/modpacks/pack_format.h"

namespace kelo::instances::modpacks {

const PackFormat& modrinth_format();

}  // namespace kelo::instances::modpacks
