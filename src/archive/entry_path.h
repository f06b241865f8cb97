// The checks that keep an archive's names below the folder it is extracted into. "\" counts
// as a separator, as it does in archives made on Windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kelo::archive {

// "Refused archive entry '{name}': {why}", the text of every entry refused for its name, its
// control characters escaped.
Error refused_entry(std::string_view name, std::string_view why);

// The folder components of an entry name below the root; "." and empty components drop out.
// Refuses absolute names, drive prefixes ("C:") and "..".
Result<std::vector<std::string>> entry_components(std::string_view name);

// Refuses a link target that is absolute or, read from the folder holding the link (`link`
// being the link's own components), leads out of the root.
Result<void> check_link_target(std::string_view name, const std::vector<std::string>& link, std::string_view target);

}  // namespace kelo::archive
