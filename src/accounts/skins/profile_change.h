// One stored profile changed in place, for the skin and cape commands.
#pragma once

#include <functional>
#include <string_view>

#include "accounts/accounts.h"
#include "base/result.h"

namespace kelo::accounts::skins {

inline constexpr std::string_view kProfileNotFound = "Profile not found";

// Runs `change` on the stored profile `id` and writes the store; fails with kProfileNotFound
// when there is no such profile.
Result<void> change_profile(Accounts& accounts, std::string_view id, const std::function<void(Profile&)>& change);

}  // namespace kelo::accounts::skins
