// The profile list commands: listing, adding an offline player, removing a profile (with the
// service sign-out of a Microsoft one).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/profiles/profile.h"
#include "base/result.h"
#include "core/app_state.h"

namespace kelo::accounts {

// The store as read now; a store that cannot be opened reads as the empty list, with the
// read's failure text as its `notice`. What the read found to tell the player is also noted
// for the store's take_notice, which the command gives the page, once per start. Fails only
// when another process keeps the store's lock (kProfilesBusy).
Result<ProfileRead> get_profiles(Accounts& accounts);

// Replaces the first profile with the new id or the same name, else appends; the whole list.
Result<std::vector<Profile>> add_offline_profile(Accounts& accounts, std::string_view username);

// Removes every profile with the id, signs the first one's session out (outcome ignored),
// then clears the selection when it named the id. The remaining list.
Result<std::vector<Profile>> remove_profile(Accounts& accounts, core::AppState& state,
                                            const std::filesystem::path& data_dir, std::string_view id);

}  // namespace kelo::accounts
