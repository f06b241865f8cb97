// Renewal of a Microsoft profile's game access token through its account-service session.
#pragma once

#include <cstdint>
#include <string_view>

#include "accounts/account_api.h"
#include "accounts/accounts.h"
#include "accounts/profiles/profile.h"
#include "base/result.h"

namespace kelo::accounts {

inline constexpr std::int64_t kFreshSeconds = 600;

// One request, no retry; 401 gives "Sesion de Microsoft expirada. Vuelve a iniciar sesion.".
Result<ApiAuthResult> refresh_msa_session(Accounts& accounts, std::string_view session_token);

// An access token renewed less than kFreshSeconds ago (a time stamp in the future counts as
// fresh; the difference saturates instead of wrapping).
bool is_fresh(const Profile& profile, std::int64_t now);

// Takes the identity, tokens and time stamp of the answer; its capes only when it has some.
void apply_session_refresh(Profile& profile, ApiAuthResult result, std::int64_t now);

// Renews the first profile with this id when it is a Microsoft profile that is not fresh.
// The request goes out before the store's lock is taken; the store is then read again and
// the profile changed by id, so a removal in the meantime stays a removal.
Result<void> refresh_profile_token(Accounts& accounts, std::string_view profile_id);

}  // namespace kelo::accounts
