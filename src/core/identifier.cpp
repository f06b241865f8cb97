/*
 * Refuses an identifier that could reach outside its own folder, or name the parent folder, once
 * it is joined into a path.
 */
#include "core/identifier.h"

#include "base/safe_path.h"

namespace kelo::core {

Result<void> validate_identifier(std::string_view id) {
    // Any "..", even inside a longer name such as "a..b", is refused.
    bool refused = id.empty() || id == "." || id.find("..") != std::string_view::npos ||
                   id.find_first_of("/\\") != std::string_view::npos || has_control_character(id);
    if (refused) return fail("Invalid identifier");
    return success();
}

}  // namespace kelo::core
