// A profile's skin image: fetched from the session server (Microsoft profiles) or the public
// skin-image service (offline profiles), or put on from the wardrobe, uploaded to the
// account service for a Microsoft profile. The upload is sent from memory; no file is made.
#pragma once

#include <string_view>

#include "accounts/accounts.h"
#include "base/result.h"

namespace kelo::accounts::skins {

// Best effort: any failure on the way leaves the profile as it was and still succeeds;
// fails only for an unknown profile or a store that cannot be written.
Result<void> refresh_profile_skin(Accounts& accounts, std::string_view profile_id);

Result<void> apply_skin(Accounts& accounts, std::string_view profile_id, std::string_view skin_id);

}  // namespace kelo::accounts::skins
