/*
 * Drives Microsoft device-code sign-in through the account service. start_msa_auth opens a flow,
 * retrying a few times with spacing. poll_msa_auth then polls at the pace from poll_spacing until
 * a 2xx answer carries the result. It builds a Profile with profile_from_auth_result and stores it
 * through merge_profile inside the profile store's update. Waiting and timing go through
 * accounts.sleeper() and accounts.clock().
 */
#include "accounts/microsoft/msa_sign_in.h"

#include <algorithm>

#include "net/api_error_text.h"
#include "service/service_requests.h"

namespace kelo::accounts {
namespace {

bool success_status(int status) { return status >= 200 && status <= 299; }
bool server_status(int status) { return status >= 500 && status <= 599; }

std::string error_of(const net::HttpResponse& response) {
    return net::api_error_text(static_cast<std::uint16_t>(response.status), response.body);
}

}  // namespace

Result<DeviceCodeResponse> start_msa_auth(Accounts& accounts) {
    constexpr unsigned kAttempts = 3;
    std::string last_failure;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        // There is no wait before the first try, 700 ms before the second and 1400 ms before the
        // third.
        if (attempt > 0) accounts.sleeper().sleep_for(std::chrono::milliseconds(700) * attempt);
        auto client = accounts.http_client();
        // A client that cannot be built ends the start at once, without a retry.
        if (!client) return fail(client.error());
        auto answer = client->send(service::service_request(accounts.endpoints(), service::kDeviceStart));
        if (!answer) {
            if (answer.error_kind() == net::HttpErrorKind::body) return fail(answer.error());
            last_failure = "No se pudo iniciar el login con Microsoft: " + answer.error();
            continue;
        }
        if (success_status(answer->status)) return parse_device_code_response(answer->body);
        // A non-2xx, non-5xx answer such as a 4xx ends at once with the service's error text; only
        // 5xx answers and send failures loop.
        if (!server_status(answer->status)) return fail(error_of(*answer));
        last_failure = error_of(*answer);
    }
    // Reached only after all three attempts failed; the message is the last attempt's.
    return fail(last_failure);
}

std::chrono::seconds poll_spacing(std::uint64_t interval) {
    // An interval of 0, 1 or 2 gives 2 s; 5 gives 5 s; 120 gives 60 s.
    if (interval < 3) return std::chrono::seconds(2);
    return std::chrono::seconds(std::min<std::uint64_t>(interval, 60));
}

Result<Profile> poll_msa_auth(Accounts& accounts, std::string_view flow_id, std::uint64_t interval) {
    constexpr unsigned kRetriedFailures = 6;
    const auto spacing = poll_spacing(interval);
    const auto started = accounts.clock().now();
    unsigned failures = 0;
    ApiAuthResult result;
    for (;;) {
        // The wait comes before every poll, the first one included.
        accounts.sleeper().sleep_for(spacing);
        auto client = accounts.http_client();
        if (!client) return fail(client.error());
        auto answer =
            client->send(service::service_request(accounts.endpoints(), service::kDevicePoll, std::nullopt, flow_id));
        if (!answer) {
            if (answer.error_kind() == net::HttpErrorKind::body) return fail(answer.error());
            if (++failures >= kRetriedFailures)
                return fail("No se pudo consultar el login de Microsoft: " + answer.error());
        } else if (answer->status == 202) {
            // 202 means the flow is still pending, and it resets the run of failures.
            failures = 0;
        } else if (success_status(answer->status)) {
            auto parsed = parse_api_auth_result(answer->body);
            if (!parsed) return fail(parsed.error());
            result = std::move(*parsed);
            break;
        } else if (server_status(answer->status)) {
            // Send failures and 5xx answers share one counter, so the sixth in a row, in any mix,
            // ends the poll.
            if (++failures >= kRetriedFailures) return fail(error_of(*answer));
        } else {
            return fail(error_of(*answer));
        }
        // Checked after each pending or failed poll. With a 5 s spacing, the 15-minute limit
        // allows at most about 180 polls, fewer when requests take time.
        if (accounts.clock().now() - started >= kSignInLimit) return fail(std::string(kSignInExpired));
    }

    // The profile is stored only after the loop ends with a result, and the same value is
    // returned.
    Profile profile = profile_from_auth_result(std::move(result), accounts.endpoints(), accounts.unix_now());
    KELO_TRY(accounts.profiles().update([&](std::vector<Profile>& profiles) -> Result<void> {
        merge_profile(profiles, profile);
        return success();
    }));
    return profile;
}

Profile profile_from_auth_result(ApiAuthResult result, const net::Endpoints& endpoints, std::int64_t now) {
    Profile profile;
    MinecraftProfile& game = result.profile;
    profile.id = game.id;
    profile.username = game.name;
    profile.microsoft = true;
    // The skin address is built from the game id, not from the skins listed in the answer.
    profile.skinPng = endpoints.url(net::Endpoint::skin_images, "/skin/" + game.id);
    // capePng is set only when the worn cape has base64 data; slim is set only when the worn
    // skin's variant is exactly "SLIM".
    if (const auto* cape = worn_cape(game.capes); cape && cape->base64) profile.capePng = *cape->base64;
    const auto* skin = worn_skin(game.skins);
    profile.slim = skin && skin->variant == "SLIM";
    // The capes are moved only after worn_cape's pointer into them has been used above.
    profile.capes = std::move(game.capes);
    profile.accessToken = std::move(result.minecraft.access_token);
    profile.sessionToken = std::move(result.session_token);
    profile.sessionExpiresAt = result.session_expires_at;
    profile.tokenRefreshedAt = now;
    return profile;
}

void merge_profile(std::vector<Profile>& profiles, Profile profile) {
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& stored) {
        // Either field is enough for a match; a stored profile with the same player name is
        // replaced by this Microsoft one.
        return stored.id == profile.id || stored.username == profile.username;
    });
    if (it != profiles.end()) *it = std::move(profile);
    else profiles.push_back(std::move(profile));
}

}  // namespace kelo::accounts
