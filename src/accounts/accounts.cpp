/*
 * deps_ is declared first, so it is filled before both stores, which are built from its credential
 * store and clock.
 */
#include "accounts/accounts.h"

namespace kelo::accounts {

Accounts::Accounts(const std::filesystem::path& profiles_path, const std::filesystem::path& wardrobe_path,
                   AccountsDeps deps)
    : deps_(std::move(deps)),
      profiles_(profiles_path, deps_.credentials, deps_.unix_clock),
      wardrobe_(wardrobe_path, deps_.unix_clock) {}

}  // namespace kelo::accounts
