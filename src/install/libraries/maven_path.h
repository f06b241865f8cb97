// Library coordinates ("group:artifact:version[:classifier][@extension]") as relative file
// paths in a maven layout, which are also the tails of download URLs.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::install {

// "net.minecraftforge:forge:1.20.1-47.3.0:universal" gives
// "net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-universal.jar"; "@zip" picks the
// extension; parts beyond the fourth are ignored. Every part must be a safe path segment:
// fails with "Invalid library name: {}" for fewer than three parts and "Unsafe library name: {}"
// for a part that could leave the libraries folder.
Result<std::string> maven_path(std::string_view coordinate);

}  // namespace kelo::install
