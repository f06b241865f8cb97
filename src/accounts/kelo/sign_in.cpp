/*
 * Runs the browser sign-in. kelo_login checks the provider name, asks the service for the
 * provider's sign-in address, records a pending sign-in and opens the browser. Callback links that
 * arrive later go through on_deep_link_urls, which spawns a task per link running
 * handle_auth_callback. That handler acts only when account.sign_in.take() succeeds; it then
 * validates the token, stores it, caches the user and emits the outcome. Failures reach the
 * interface as "kelo-auth-error" events.
 */
#include "accounts/kelo/sign_in.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include "accounts/kelo/access_token.h"
#include "accounts/kelo/callback_link.h"
#include "accounts/kelo/session.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/utf8.h"
#include "net/http_client.h"
#include "net/url_encoding.h"
#include "service/service_requests.h"

namespace kelo::accounts::kelo {
namespace {

// Every case where the service answered but gave no usable address ends with this one message.
constexpr std::string_view kNoAddress = "La API no devolvio una URL de autorizacion";

struct LoginResponse {
    std::optional<std::string> authorization_url;
    std::optional<std::string> url;
};

void describe_json(JsonRecord<LoginResponse>& r) {
    r.name("LoginResponse")
        .optional("authorization_url", &LoginResponse::authorization_url)
        .optional("url", &LoginResponse::url);
}

// Tab passes; other control bytes and every byte from 0x7f up fail. For example, "a\tb" passes and
// "a\nb" fails. This vets a Location header before it is returned.
bool is_visible_ascii(std::string_view text) {
    for (unsigned char c : text)
        if ((c < 0x20 || c > 0x7e) && c != '\t') return false;
    return true;
}

// http or https, "://" and a host.
bool is_absolute_web_address(std::string_view url) {
    std::string head(url.substr(0, 8));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest;
    if (head.starts_with("https://")) rest = url.substr(8);
    else if (head.starts_with("http://")) rest = url.substr(7);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    // The whole address is scanned, scheme included; spaces, control bytes and non-ASCII bytes
    // fail it.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

Result<std::string> sign_in_address(const KeloAccount& account, std::string_view provider) {
    net::ClientSettings settings;
    // Redirects are not followed so that a 3xx answer can be read: its Location header is the
    // sign-in address itself.
    settings.follow_redirects = false;
    settings.timeout = std::chrono::seconds(20);
    auto client = net::HttpClient::create(std::move(settings));
    if (!client) return fail(client.error());
    net::HttpRequest request = service::service_request(account.endpoints, service::kAccountLogin);
    // The provider is appended to the login URL as a path segment, then redirect_uri points the
    // service back at the callback link; kelo_login has already limited provider to [a-z0-9_-].
    request.url += std::string(provider) + "?" + net::encode_form({{"redirect_uri", std::string(kCallbackAddress)}});
    auto answer = client->send(request);
    // The status decides, also when the body broke off after it.
    const net::HttpResponse* arrived = answer.arrived();
    if (!arrived) return fail("No se pudo iniciar sesion con Kelo: " + answer.error());
    // For a redirect, the address comes from the Location header and the body is not used.
    if (arrived->status >= 300 && arrived->status <= 399) {
        auto location = arrived->header("location");
        if (!location || !is_visible_ascii(*location)) return fail(std::string(kNoAddress));
        return std::move(*location);
    }
    if (arrived->status >= 200 && arrived->status <= 299) {
        // A body cut off by the client's size limit reports the client's own error; a body cut off
        // for another reason gets the generic message on the next line.
        if (!answer && answer.failure().over_limit) return fail(answer.error());
        if (arrived->incomplete) return fail(std::string(kNoAddress));
        auto login = read_json<LoginResponse>(arrived->body);
        if (!login) return fail(std::string(kNoAddress));
        // authorization_url is taken before url when both are present.
        if (login->authorization_url) return std::move(*login->authorization_url);
        if (login->url) return std::move(*login->url);
        return fail(std::string(kNoAddress));
    }
    // Any other status, for example 404, gives "La API Kelo respondio 404 al iniciar sesion".
    return fail("La API Kelo respondio " + std::to_string(arrived->status) + " al iniciar sesion");
}

void emit_auth_error(core::EventSink& events, std::string_view text) {
    // utf8_lossy keeps the event's text valid UTF-8 even when an error text holds invalid bytes.
    events.emit("kelo-auth-error", Json(utf8_lossy(text)));
}

// Without a spawn function the link is dropped. The shared_ptr copy keeps the account alive for
// the task; events is captured by reference, so the app's sink must outlive the task.
void spawn_callback(const std::shared_ptr<KeloAccount>& account, const core::AppHandle& app, std::string url) {
    if (!app.spawn) return;
    core::EventSink& events = app.events;
    app.spawn([account, &events, url = std::move(url)] { handle_auth_callback(*account, events, url); });
}

}  // namespace

// "Discord", "my provider" and an empty name all fail; "discord" and "x_1-b" pass.
bool is_provider_name(std::string_view provider) {
    if (provider.empty()) return false;
    for (char c : provider)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

Result<std::string> kelo_login(KeloAccount& account, platform::Opener& opener, std::string_view provider) {
    if (!is_provider_name(provider)) return fail("Proveedor de inicio de sesion Kelo no valido");
    auto address = sign_in_address(account, provider);
    if (!address) return fail(address.error());
    // The returned address is checked before use, so a relative path or a non-http scheme is never
    // opened.
    if (!is_absolute_web_address(*address)) return fail(std::string(kNoAddress));
    // Kept before the browser opens: a callback finds no sign-in that was not kept.
    if (auto kept = account.sign_in.start(); !kept)
        return fail("No se pudo registrar el inicio de sesion pendiente: " + kept.error());
    // If the browser cannot be opened, the pending sign-in is cancelled so that a later callback
    // link is not acted on.
    if (auto opened = opener.open_url(*address); !opened) {
        account.sign_in.cancel();
        return fail("No se pudo abrir el navegador: " + opened.error());
    }
    return std::string("Navegador abierto para autenticacion Kelo");
}

void handle_auth_callback(KeloAccount& account, core::EventSink& events, std::string_view url) {
    auto query = callback_query(url);
    if (!query) {
        std::fprintf(stderr, "[KELO] Ignored a link that is not a sign-in callback\n");
        return;
    }
    // Checked before the link's slots are read, so a link with no sign-in waiting is dropped
    // without any event.
    if (!account.sign_in.take()) {
        std::fprintf(stderr, "[KELO] Ignored a sign-in callback: no sign-in is waiting for one\n");
        return;
    }
    const CallbackSlots slots = read_callback_slots(*query);
    if (slots.error) return emit_auth_error(events, *slots.error);
    // A link with neither an error nor a token ends silently, after the pending sign-in has
    // already been taken.
    if (!slots.token) return;
    auto user = validate_session(account, *slots.token, slots.provider);
    if (!user) return emit_auth_error(events, user.error());
    // The token is stored before the user is cached; if caching then fails, the token stays stored
    // while the interface gets an error.
    if (auto stored = store_access_token(account.credentials, account.data_dir, *slots.token); !stored)
        return emit_auth_error(events, stored.error());
    if (auto cached = save_cached_user(account.data_dir, *user); !cached)
        return emit_auth_error(events, cached.error());
    emit_auth_changed(events, &*user);
}

void on_deep_link_urls(const std::shared_ptr<KeloAccount>& account, const core::AppHandle& app,
                       const std::vector<std::string>& urls) {
    // The whole batch is checked first, so one non-address entry drops every link in it, including
    // valid ones.
    for (const auto& url : urls)
        if (!is_url(url)) return;
    for (const auto& url : urls) spawn_callback(account, app, url);
}

}  // namespace kelo::accounts::kelo
