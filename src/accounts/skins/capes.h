// The capes of a Microsoft game account, listed and worn through the account service; the
// profile keeps the list and the worn cape's image.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/accounts.h"
#include "base/result.h"

namespace kelo::accounts::skins {

// An offline profile has none. The list is stored in the profile; a failed save is ignored.
Result<std::vector<MinecraftCape>> get_account_capes(Accounts& accounts, std::string_view profile_id);

// No cape id takes the worn cape off.
Result<void> set_active_cape(Accounts& accounts, std::string_view profile_id,
                             const std::optional<std::string>& cape_id);

}  // namespace kelo::accounts::skins
