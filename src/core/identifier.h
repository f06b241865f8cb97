// The check every version, instance or file identifier passes before it is joined into a
// path.
#pragma once

#include <string_view>

#include "base/result.h"

namespace kelo::core {

// Refuses with "Invalid identifier" a text that is empty, is ".", holds "..", "/", "\" or a
// control character. "." is refused because `instances/.` is the instances folder itself.
Result<void> validate_identifier(std::string_view id);

}  // namespace kelo::core
