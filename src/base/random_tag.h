// A random name part of lower-case hexadecimal digits, for files that must not meet another
// writer's: the system's random source, or, where it fails, the process id mixed with an address.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelo {

std::string random_tag(std::size_t digits);

// True for `digits` lower-case hexadecimal digits, as `random_tag` makes them.
bool is_random_tag(std::string_view text, std::size_t digits);

}  // namespace kelo
