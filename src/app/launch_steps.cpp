/*
 * Fills the launch pipeline's step table with calls into the accounts, loader catalogue, Java and
 * install code for one data folder, and resolves the game identity of a profile. The identity step
 * loads the stored profiles and works on a copy of the chosen one. For a Microsoft profile it
 * renews the session before building the auth, then writes the renewed fields back to the store
 * under the id the caller gave. The install steps borrow one shared HTTP client by reference and
 * build their install services anew on each call.
 */
#include "app/launch_steps.h"

#include <algorithm>

#include "accounts/microsoft/msa_refresh.h"
#include "core/api_http_client.h"
#include "install/assets/install_assets.h"
#include "install/install_services.h"
#include "install/java/java_requirement.h"
#include "install/java/java_runtime.h"
#include "install/launcher.h"
#include "install/libraries/install_libraries.h"
#include "install/loaders/loader_version_rules.h"
#include "install/loaders/loader_versions.h"
#include "install/versions/install_version.h"
#include "install/versions/resolve_version.h"
#include "launch/jvm_arguments.h"
#include "launch/launch_progress.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using accounts::Profile;

// Returns the first profile whose id matches; the pointer points into `profiles` and is valid only
// while that vector lives unchanged.
const Profile* find_profile(const std::vector<Profile>& profiles, std::string_view id) {
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == id; });
    return it == profiles.end() ? nullptr : &*it;
}

bool session_is_fresh(const Profile& profile, std::int64_t now) {
    // A negative time stamp lies far back; the unsigned check would take it for the future.
    if (profile.tokenRefreshedAt && *profile.tokenRefreshedAt < 0) return false;
    // `now` is clamped to zero before the unsigned conversion, so a clock reading of -5 is passed
    // as 0 rather than wrapping to a huge value.
    return launch::microsoft_session_is_fresh(profile.tokenRefreshedAt, profile.accessToken.has_value(),
                                              static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)));
}

// Renews the profile in hand and copies the renewed fields into the stored profile with
// `profile_id`; a failed save is passed over.
Result<void> refresh_session(accounts::Accounts& accounts, Profile& profile, std::string_view profile_id) {
    // Taken before the network call and stored below as the refresh time, so the recorded moment
    // never lies after the token was obtained.
    const std::int64_t now = accounts.unix_now();
    if (session_is_fresh(profile, now)) return success();
    if (!profile.sessionToken)
        return fail("La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft.");
    auto answer = accounts::refresh_msa_session(accounts, *profile.sessionToken);
    if (!answer) return fail("No se pudo refrescar Microsoft: " + answer.error());
    // The renewed id may differ from the stored one, which is why the store below is searched by
    // `profile_id` and not by `profile.id`.
    profile.id = std::move(answer->profile.id);
    profile.username = std::move(answer->profile.name);
    profile.accessToken = std::move(answer->minecraft.access_token);
    profile.sessionToken = std::move(answer->session_token);
    profile.sessionExpiresAt = answer->session_expires_at;
    profile.tokenRefreshedAt = now;
    (void)accounts.profiles().update([&](std::vector<Profile>& stored) -> Result<void> {
        auto it = std::find_if(stored.begin(), stored.end(), [&](const Profile& p) { return p.id == profile_id; });
        if (it == stored.end()) return fail("removed meanwhile");  // left as it is
        it->id = profile.id;
        it->username = profile.username;
        it->accessToken = profile.accessToken;
        it->sessionToken = profile.sessionToken;
        it->sessionExpiresAt = profile.sessionExpiresAt;
        it->tokenRefreshedAt = profile.tokenRefreshedAt;
        return success();
    });
    return success();
}

}  // namespace

Result<install::GameAuth> launch_identity(accounts::Accounts& accounts, std::string_view profile_id) {
    KELO_TRY_ASSIGN(const auto profiles, accounts.profiles().load());
    const Profile* found = find_profile(profiles, profile_id);
    if (!found) return fail("Profile not found");
    // A copy, so the refresh can rewrite its fields without touching the loaded list.
    Profile profile = *found;
    // Profiles without a Microsoft account skip the refresh and launch with offline auth built
    // from the username alone.
    if (!profile.microsoft) return install::offline_auth(profile.username);
    KELO_TRY(refresh_session(accounts, profile, profile_id));
    // A Microsoft profile whose refresh left no access token gets an empty token string rather
    // than a failure.
    return install::GameAuth{profile.accessToken.value_or(""), profile.id, profile.username, "msa", "{}"};
}

launch::LaunchSteps make_launch_steps(const fs::path& data_dir, const net::Endpoints& endpoints,
                                      std::shared_ptr<accounts::Accounts> accounts,
                                      const install::SharedHttpClient& client) {
    launch::LaunchSteps steps;
    // The lambda holds its own shared pointer, so the accounts object lives at least as long as
    // this step.
    steps.identity = [accounts](core::AppState&, std::string_view profile_id) {
        return launch_identity(*accounts, profile_id);
    };
    steps.pick_loader_version = [endpoints](std::string_view loader,
                                            std::string_view mc_version) -> Result<std::string> {
        // A new API client is made on each call; if it cannot be made, its error text becomes the
        // step's failure.
        auto http = core::api_http_client();
        if (!http) return fail(http.error());
        return install::pick_loader_version({endpoints, *http}, loader, mc_version);
    };
    steps.neoforge_minecraft_version = &install::neoforge_minecraft_version;
    steps.required_java_major = [data_dir](std::string_view version_id) -> unsigned {
        return install::required_java_major(data_dir, version_id);
    };
    steps.ensure_java_runtime = [data_dir, endpoints](std::string_view mc_version,
                                                      core::EventSink& events) -> Result<fs::path> {
        auto java = install::ensure_system_java_runtime(
            mc_version, data_dir, endpoints, [&events](std::string_view status, double progress) {
                launch::emit_launch_progress(events,
                                             {std::string(status), static_cast<float>(progress), std::nullopt});
            });
        if (!java) return fail(java.error());
        return fs::path(*java);
    };
    steps.create_launcher = [](const fs::path& root, const fs::path& java, const std::string& mc_version,
                               const std::string& loader,
                               const std::string& loader_version) -> Result<std::unique_ptr<install::Launcher>> {
        auto launcher = std::make_unique<install::Launcher>(root, java);
        // If the version cannot be resolved the failure is returned and the launcher is destroyed
        // with its unique pointer.
        KELO_TRY(install::resolve_version(*launcher, mc_version, loader, loader_version));
        return launcher;
    };
    // Adapts an install function taking a launcher and services into a step taking only the
    // launcher; `client` is held by reference, as the header requires.
    auto installer = [endpoints, &client](Result<void> (*step)(install::Launcher&, const install::InstallServices&)) {
        return [endpoints, &client, step](install::Launcher& launcher) {
            // Services are built at each call from `client.get()` and the copied endpoints, so the
            // client is fetched when the step runs, not when the steps are made.
            return step(launcher, install::InstallServices{client.get(), endpoints});
        };
    };
    steps.install_version = installer(&install::install_version);
    steps.install_assets = installer(&install::install_assets);
    steps.install_libraries = installer(&install::install_libraries);
    return steps;
}

}  // namespace kelo::app
