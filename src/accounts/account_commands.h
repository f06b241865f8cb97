// The account rows of the command table. The table keeps `accounts` alive for as long as it
// lives.
#pragma once

#include <memory>
#include <string_view>

#include "accounts/accounts.h"
#include "core/dispatcher.h"

namespace kelo::accounts {

// One of these two goes to the page once per start, from the first profile command whose
// read of the store found something to tell, with the text for the player: profiles that
// cannot be read now (kept, and back when their key is), or a store that cannot be opened at
// all (the read's failure text: it lists as empty, and no change can be saved).
inline constexpr std::string_view kProfilesUnreadableEvent = "profiles-unreadable";
inline constexpr std::string_view kProfilesUnopenableEvent = "profiles-unopenable";

// Inline: get_wardrobe, add_skin_to_wardrobe, remove_skin_from_wardrobe. Spawned:
// get_profiles, add_offline_profile, remove_profile, discard_unreadable_profiles (the store
// that waits for its key and the copies kept aside go, their profiles lost; the list that is
// left), start_msa_auth, poll_msa_auth, refresh_profile_token. (select_profile is a settings
// command of the core.)
void add_account_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts);

}  // namespace kelo::accounts
