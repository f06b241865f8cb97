// Microsoft sign-in with a device code, brokered by the maker's account service: the start
// opens a flow, the poll waits for its outcome and stores the signed-in profile.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_api.h"
#include "accounts/accounts.h"
#include "accounts/profiles/profile.h"
#include "base/result.h"

namespace kelo::accounts {

// An abandoned sign-in stops polling after this long.
inline constexpr std::chrono::minutes kSignInLimit{15};
inline constexpr std::string_view kSignInExpired = "El inicio de sesion con Microsoft expiro. Vuelve a intentarlo.";

// At most three requests, 700 ms and 1400 ms apart; send failures and 5xx answers retry.
Result<DeviceCodeResponse> start_msa_auth(Accounts& accounts);

// The wait between polls: the service's interval, at least 2 and at most 60 seconds.
std::chrono::seconds poll_spacing(std::uint64_t interval);

// Polls until the flow has an outcome, then stores the profile (replacing the first entry
// with its id or its player name) and answers it. Six retried failures in a row (a 202
// resets the count) or kSignInLimit of polling end it.
Result<Profile> poll_msa_auth(Accounts& accounts, std::string_view flow_id, std::uint64_t interval);

// The Microsoft profile of a sign-in result, stamped with `now`.
Profile profile_from_auth_result(ApiAuthResult result, const net::Endpoints& endpoints, std::int64_t now);

// Replaces the first entry whose id or username equals the profile's, else appends it.
void merge_profile(std::vector<Profile>& profiles, Profile profile);

}  // namespace kelo::accounts
