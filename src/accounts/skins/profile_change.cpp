/*
 * Changes one profile inside ProfileStore::update, so the lookup and the change both run on the
 * list read under the store's lock.
 */
#include "accounts/skins/profile_change.h"

#include <algorithm>

namespace kelo::accounts::skins {

Result<void> change_profile(Accounts& accounts, std::string_view id, const std::function<void(Profile&)>& change) {
    return accounts.profiles().update([&](std::vector<Profile>& profiles) -> Result<void> {
        auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == id; });
        // A missing id fails the change, and update then saves nothing.
        if (it == profiles.end()) return fail(std::string(kProfileNotFound));
        change(*it);
        return success();
    });
}

}  // namespace kelo::accounts::skins
