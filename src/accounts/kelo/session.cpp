/*
 * Checks an access token against the account service's /auth/me endpoint and turns the answer into
 * a KeloUser. It also announces sign-in changes to the interface. validate_session only reads; the
 * callers store the token and cache the user, then call emit_auth_changed.
 */
#include "accounts/kelo/session.h"

#include "base/json.h"
#include "base/json_reader.h"
#include "core/api_http_client.h"
#include "net/http_client.h"
#include "net/url_encoding.h"
#include "service/service_requests.h"

namespace kelo::accounts::kelo {

std::string decoding_error_text(const std::string& reader_text) {
    return "error decoding response body: " + reader_text;
}

Result<KeloUser> validate_session(const KeloAccount& account, std::string_view token, std::string_view provider) {
    auto client = core::api_http_client();
    if (!client) return fail(client.error());
    net::HttpRequest request = service::service_request(account.endpoints, service::kAccountMe, token);
    // The provider goes in the query string, form-encoded; for example, provider "discord" appends
    // "?provider=discord".
    request.url += "?" + net::encode_form({{"provider", std::string(provider)}});
    auto answer = client->send(request);
    // The status decides, also when the body broke off after it.
    const net::HttpResponse* arrived = answer.arrived();
    // arrived is null only when no status came back at all.
    if (!arrived) return fail("No se pudo validar la sesion Kelo: " + answer.error());
    if (arrived->status < 200 || arrived->status > 299)
        return fail("La API Kelo rechazo el token (" + std::to_string(arrived->status) + ")");
    // A 2xx answer whose body did not arrive in full is rejected here, after the status check.
    if (!answer) return fail("Respuesta /auth/me invalida: " + answer.error());
    auto me = read_json<MeResponse>(answer->body);
    if (!me) return fail("Respuesta /auth/me invalida: " + decoding_error_text(me.error()));
    // The service's provider wins; an answer without one, with "github" passed in, gives a user
    // whose provider is "github".
    return KeloUser{std::move(me->id), std::move(me->username), std::move(me->avatar),
                    me->provider ? std::move(*me->provider) : std::string(provider)};
}

void emit_auth_changed(core::EventSink& events, const KeloUser* user) {
    events.emit("kelo-auth-changed", user ? serialize_kelo_user(*user) : Json(nullptr));
}

}  // namespace kelo::accounts::kelo
