// The account rows of the command table. The table keeps `accounts` alive for as long as it
// lives.
#pragma once

#include <memory>
#include <string_view>

#include "accounts/accounts.h"
#include "core/dispatcher.h"

namespace kelo::accounts {

// Sent with the text for the player, once per start, by the first of get_profiles,
// add_offline_profile and remove_profile whose read finds profiles that cannot be read now.
inline constexpr std::string_view kProfilesUnreadableEvent = "profiles-unreadable";

// Inline: get_wardrobe, add_skin_to_wardrobe, remove_skin_from_wardrobe. Spawned:
// get_profiles, add_offline_profile, remove_profile, discard_unreadable_profiles (the store
// that waits for its key and the copies kept aside go, their profiles lost; the list that is
// left), start_msa_auth, poll_msa_auth, refresh_profile_token. (select_profile is a settings
// command of the core.)
void add_account_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts);

}  // namespace kelo::accounts
