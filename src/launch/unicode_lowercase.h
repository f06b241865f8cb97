// Full Unicode lower-casing for case-blind searches (crash markers, mod names, JVM options).
#pragma once

#include <string>
#include <string_view>

namespace kelo::launch {

// Text that is not UTF-8 is decoded lossily first.
std::string unicode_lowercase(std::string_view text);

}  // namespace kelo::launch
