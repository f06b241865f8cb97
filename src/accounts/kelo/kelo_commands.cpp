/*
 * Serves the commands of the kelo account: reading the signed-in user, checking for a token,
 * logging out and fetching the launcher configuration, all registered as spawned commands.
 * kelo_get_user prefers a fresh validation with the stored token and falls back to the cached
 * user. Logout sends a best-effort request to the service, then always clears the token, the user
 * cache and the page's sign-in state.
 */
#include "accounts/kelo/kelo_commands.h"

#include <chrono>
#include <string>

#include "accounts/kelo/access_token.h"
#include "accounts/kelo/kelo_user.h"
#include "accounts/kelo/session.h"
#include "accounts/kelo/sign_in.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "core/api_http_client.h"
#include "net/http_client.h"
#include "service/service_requests.h"

namespace kelo::accounts::kelo {
namespace {

using core::CommandCall;
using core::Run;
using core::typed_command;

// The time-out is set on the logout request alone, so a slow service delays the local clear only
// this long.
constexpr std::chrono::seconds kLogoutTimeout{8};

// JSON null when no user is cached.
Json cached_user_json(const KeloAccount& account) {
    auto cached = load_cached_user(account.data_dir);
    return cached ? serialize_kelo_user(*cached) : Json(nullptr);
}

}  // namespace

Json kelo_get_user(KeloAccount& account, core::EventSink& events) {
    auto token = load_access_token(account.credentials, account.data_dir);
    if (!token) return cached_user_json(account);
    auto cached = load_cached_user(account.data_dir);
    // Validation reuses the cached user's provider; with no cache it falls back to "discord".
    auto user = validate_session(account, *token, cached ? cached->provider : std::string("discord"));
    // A failed validation keeps the stored token and answers from the cache, so the last known
    // user is still shown.
    if (!user) return cached_user_json(account);
    (void)save_cached_user(account.data_dir, *user);
    emit_auth_changed(events, &*user);
    return serialize_kelo_user(*user);
}

bool kelo_is_authenticated(KeloAccount& account) {
    // Only a stored token is checked; the service is not asked whether it is still valid.
    return load_access_token(account.credentials, account.data_dir).has_value();
}

void kelo_logout(KeloAccount& account, core::EventSink& events) {
    if (auto token = load_access_token(account.credentials, account.data_dir)) {
        // A failure to create the client or to send is ignored, so the local clear below happens
        // regardless.
        if (auto client = net::HttpClient::create()) {
            net::HttpRequest request = service::service_request(account.endpoints, service::kAccountLogout, *token);
            request.timeout = kLogoutTimeout;
            (void)client->send(request);
        }
    }
    clear_access_token(account.credentials, account.data_dir);
    std::error_code ignored;
    std::filesystem::remove(account_cache_path(account.data_dir), ignored);
    emit_auth_changed(events, nullptr);
}

Result<Json> get_launcher_config(const KeloAccount& account) {
    auto client = core::api_http_client();
    if (!client) return fail(client.error());
    auto answer = client->send(service::service_request(account.endpoints, service::kLauncherConfig));
    // The status decides, also when the body broke off after it.
    const net::HttpResponse* arrived = answer.arrived();
    if (!arrived) return fail("No se pudo cargar la configuracion: " + answer.error());
    // Any status outside 200 to 299 fails with that status before the body is looked at.
    if (arrived->status < 200 || arrived->status > 299)
        return fail("La API respondio " + std::to_string(arrived->status) + " al cargar la configuracion");
    // Reached only with a 2xx status whose body failed to arrive whole.
    if (!answer) return fail(answer.error());
    auto config = parse_json(answer->body);
    // A body that is not valid JSON fails with the decoder's error text.
    if (!config) return fail(decoding_error_text(config.error()));
    // Passed on as a plain JSON value, whose objects list their keys in byte order.
    return with_sorted_keys(*config);
}

void add_kelo_commands(core::CommandTable& table, std::shared_ptr<KeloAccount> account) {
    table.add(typed_command("kelo_login", Run::spawned, {"provider"},
                            [account](CommandCall& call, const std::string& provider) -> Result<Json> {
                                auto opened = kelo_login(*account, call.app.opener, provider);
                                if (!opened) return fail(opened.error());
                                return Json(*opened);
                            }));
    table.add(typed_command("kelo_get_user", Run::spawned, [account](CommandCall& call) -> Result<Json> {
        return kelo_get_user(*account, call.app.events);
    }));
    table.add(typed_command("kelo_is_authenticated", Run::spawned, [account](CommandCall&) -> Result<Json> {
        return Json(kelo_is_authenticated(*account));
    }));
    table.add(typed_command("kelo_logout", Run::spawned, [account](CommandCall& call) -> Result<Json> {
        kelo_logout(*account, call.app.events);
        return Json(nullptr);
    }));
    table.add(typed_command("get_launcher_config", Run::spawned,
                            [account](CommandCall&) -> Result<Json> { return get_launcher_config(*account); }));
}

}  // namespace kelo::accounts::kelo
