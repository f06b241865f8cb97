// Hands the program's URL schemes to the desktop: a desktop entry in the user's applications
// folder, set as the default handler of each scheme.
#pragma once

#include <string>
#include <vector>

namespace kelo::shell {

// Failures are written to standard error; the start goes on.
void register_url_schemes(const std::vector<std::string>& schemes);

}  // namespace kelo::shell
