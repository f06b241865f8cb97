// Offline players: a profile named by the player, its id derived from the name alone.
#pragma once

#include <string>
#include <string_view>

#include "accounts/profiles/profile.h"
#include "net/endpoints.h"

namespace kelo::accounts {

// One path segment: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);

// The version 3 UUID of "OfflinePlayer:" + name in the OID namespace, hyphenated.
std::string offline_profile_id(std::string_view name);

// The name as given; the skin is the skin-by-name service's "/skin/<name>".
Profile new_offline_profile(std::string_view name, const net::Endpoints& endpoints);

}  // namespace kelo::accounts
