// The account rows of the command table. The table keeps `accounts` alive for as long as it
// lives.
#pragma once

#include <memory>
#include <string_view>

#include "accounts/accounts.h"
#include "core/dispatcher.h"

namespace kelo::accounts {

// Sent by get_profiles, with the text for the player, while some profiles cannot be read.
inline constexpr std::string_view kProfilesUnreadableEvent = "profiles-unreadable";

// Inline: get_wardrobe, add_skin_to_wardrobe, remove_skin_from_wardrobe. Spawned:
// get_profiles, add_offline_profile, remove_profile, start_msa_auth, poll_msa_auth,
// refresh_profile_token. (select_profile is a settings command of the core.)
void add_account_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts);

}  // namespace kelo::accounts
