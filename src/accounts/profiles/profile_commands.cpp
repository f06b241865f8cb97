/*
 * Runs the profile list commands against the account store. Each change goes through one update of
 * the profile store, whose callback edits the list and copies it out for the return value.
 * Removing a profile signs its session out only after the update succeeds, then clears the saved
 * selection if it named that id.
 */
#include "accounts/profiles/profile_commands.h"

#include <algorithm>
#include <optional>

#include "accounts/microsoft/msa_sign_in.h"
#include "accounts/offline/offline_profile.h"
#include "service/service_requests.h"

namespace kelo::accounts {

Result<ProfileRead> get_profiles(Accounts& accounts) { return accounts.profiles().read(); }

Result<std::vector<Profile>> add_offline_profile(Accounts& accounts, std::string_view username) {
    std::vector<Profile> result;
    Profile profile = new_offline_profile(username, accounts.endpoints());
    KELO_TRY(accounts.profiles().update([&](std::vector<Profile>& profiles) -> Result<void> {
        merge_profile(profiles, std::move(profile));
        result = profiles;
        return success();
    }));
    return result;
}

Result<std::vector<Profile>> remove_profile(Accounts& accounts, core::AppState& state,
                                            const std::filesystem::path& data_dir, std::string_view id) {
    std::vector<Profile> remaining;
    std::optional<std::string> session;
    KELO_TRY(accounts.profiles().update([&](std::vector<Profile>& profiles) -> Result<void> {
        // The session is taken before erasing, since erase_if leaves nothing to read it from.
        auto first = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == id; });
        if (first != profiles.end()) session = first->sessionToken;
        std::erase_if(profiles, [&](const Profile& p) { return p.id == id; });
        remaining = profiles;
        return success();
    }));
    if (session) {
        if (auto client = accounts.http_client())
            (void)client->send(service::service_request(accounts.endpoints(), service::kMicrosoftLogout, *session));
    }
    KELO_TRY(state.launcher_state.with([&](core::LauncherState& settings) -> Result<void> {
        if (settings.selectedProfileId != id) return success();
        settings.selectedProfileId.reset();
        return core::save_launcher_state(settings, data_dir);
    }));
    return remaining;
}

}  // namespace kelo::accounts
