// Java's modified UTF-8, the text encoding of NBT names and strings: NUL is written as
// C0 80 and a character beyond the basic plane as two three-byte surrogates.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::instances {

// Standard UTF-8 to modified UTF-8; fails on text that is not valid UTF-8.
Result<std::string> to_modified_utf8(std::string_view utf8);

// Modified UTF-8 to standard UTF-8; fails on malformed bytes and lone surrogates.
Result<std::string> from_modified_utf8(std::string_view bytes);

}  // namespace kelo::instances
