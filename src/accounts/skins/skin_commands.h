// The skin and cape rows of the command table: refresh_profile_skin, apply_skin,
// get_account_capes, set_active_cape, all spawned.
#pragma once

#include <memory>

#include "accounts/accounts.h"
#include "core/dispatcher.h"

namespace kelo::accounts::skins {

void add_skin_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts);

}  // namespace kelo::accounts::skins
