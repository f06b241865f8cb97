// This build's version text, "major.minor.patch".
#pragma once

#include <string_view>

namespace kelo {

// Read from one whole array in this library, so the text lies in the program once and
// unsplit, whatever the optimiser makes of its callers.
std::string_view launcher_version();

}  // namespace kelo
