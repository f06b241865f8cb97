// Full Unicode lower-casing for case-blind searches (crash markers, mod names, JVM options).
#pragma once

#include <string>
#include <string_view>

namespace kelo::launch {

// Text that is not UTF-8 is decoded lossily first; NUL bytes stay, with what follows them.
std::string unicode_lowercase(std::string_view text);

}  // namespace kelo::launch
