// The minisign public key, base64 as the update service's signatures name it, that this
// build trusts.
#pragma once

#include <string_view>

namespace kelo::shell {

// Read from one whole array in its own file, so the key lies in the program once and unsplit.
std::string_view updater_public_key();

}  // namespace kelo::shell
