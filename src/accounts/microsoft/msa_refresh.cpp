/*
 * Renews a Microsoft profile's game access token. refresh_profile_token loads the profile store
 * and skips profiles that are not Microsoft or are still fresh. Otherwise it sends the session
 * token through refresh_msa_session and writes the answer back with apply_session_refresh inside
 * the store's update. is_fresh compares the refresh stamp with the current time.
 */
#include "accounts/microsoft/msa_refresh.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "net/api_error_text.h"
#include "service/service_requests.h"

namespace kelo::accounts {
namespace {

constexpr std::string_view kProfileNotFound = "Profile not found";

// On overflow the result saturates by the sign of b: a = max and b = -1 give max; a = min and b =
// 1 give min.
std::int64_t saturating_difference(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The pointer points into the vector and stays valid only until the vector changes size.
Profile* find_profile(std::vector<Profile>& profiles, std::string_view id) {
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == id; });
    return it == profiles.end() ? nullptr : &*it;
}

}  // namespace

Result<ApiAuthResult> refresh_msa_session(Accounts& accounts, std::string_view session_token) {
    auto client = accounts.http_client();
    if (!client) return fail(client.error());
    auto answer =
        client->send(service::service_request(accounts.endpoints(), service::kSessionRefresh, session_token));
    if (!answer) {
        // A body read failure passes through with the client's own text; other send failures get
        // the Microsoft prefix.
        if (answer.error_kind() == net::HttpErrorKind::body) return fail(answer.error());
        return fail("No se pudo refrescar la sesion de Microsoft: " + answer.error());
    }
    // Only a 2xx body is parsed; every status other than 2xx and 401 gets the service's error
    // text, built from the status and body.
    if (answer->status >= 200 && answer->status <= 299) return parse_api_auth_result(answer->body);
    if (answer->status == 401) return fail("Sesion de Microsoft expirada. Vuelve a iniciar sesion.");
    return fail(net::api_error_text(static_cast<std::uint16_t>(answer->status), answer->body));
}

bool is_fresh(const Profile& profile, std::int64_t now) {
    if (!profile.accessToken || !profile.tokenRefreshedAt) return false;
    // Refreshed at 1000: at now 1599 the difference is 599 and the token is fresh; at 1600 it is
    // not. A future stamp gives a negative difference, which counts as fresh.
    return saturating_difference(now, *profile.tokenRefreshedAt) < kFreshSeconds;
}

void apply_session_refresh(Profile& profile, ApiAuthResult result, std::int64_t now) {
    profile.id = std::move(result.profile.id);
    profile.username = std::move(result.profile.name);
    profile.accessToken = std::move(result.minecraft.access_token);
    profile.sessionToken = std::move(result.session_token);
    profile.sessionExpiresAt = result.session_expires_at;
    profile.tokenRefreshedAt = now;
    if (!result.profile.capes.empty()) profile.capes = std::move(result.profile.capes);
}

Result<void> refresh_profile_token(Accounts& accounts, std::string_view profile_id) {
    KELO_TRY_ASSIGN(auto profiles, accounts.profiles().load());
    const Profile* stored = find_profile(profiles, profile_id);
    if (!stored) return fail(std::string(kProfileNotFound));
    // A non-Microsoft profile or a fresh one succeeds without any request.
    if (!stored->microsoft || is_fresh(*stored, accounts.unix_now())) return success();
    if (!stored->sessionToken)
        return fail("La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft.");
    auto answer = refresh_msa_session(accounts, *stored->sessionToken);
    if (!answer) return fail(answer.error());
    // The time is taken after the answer, so the stamp marks when the new token arrived.
    const std::int64_t now = accounts.unix_now();
    return accounts.profiles().update([&](std::vector<Profile>& current) -> Result<void> {
        // Looked up again because update hands over a list reloaded under the lock; `stored` from
        // the first load is not used here.
        Profile* entry = find_profile(current, profile_id);
        if (!entry) return fail(std::string(kProfileNotFound));
        apply_session_refresh(*entry, std::move(*answer), now);
        return success();
    });
}

}  // namespace kelo::accounts
