/*
 * Lists a Microsoft profile's capes and changes the worn cape through the account service, using
 * the session token stored in the profile. Each call first reads the profile from the store and
 * sends its request with no store lock held. It then writes the answer back through
 * change_profile, which looks the profile up again in the store's current list. A failed read,
 * request or status stops the call before the store is touched.
 */
#include "accounts/skins/capes.h"

#include <algorithm>

#include "accounts/skins/profile_change.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "net/api_error_text.h"
#include "service/service_requests.h"

namespace kelo::accounts::skins {
namespace {

constexpr std::string_view kNoSession =
    "La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft.";

// Returns a copy of the profile. The store can change before the later update, which is why the
// write goes through change_profile and not through this copy.
Result<Profile> stored_profile(Accounts& accounts, std::string_view id) {
    KELO_TRY_ASSIGN(auto profiles, accounts.profiles().load());
    for (auto& profile : profiles)
        if (profile.id == id) return std::move(profile);
    return fail(std::string(kProfileNotFound));
}

// Only 2xx counts as success: 200 and 299 pass, 300 does not.
bool is_success(int status) { return status >= 200 && status <= 299; }

}  // namespace

Result<std::vector<MinecraftCape>> get_account_capes(Accounts& accounts, std::string_view profile_id) {
    auto profile = stored_profile(accounts, profile_id);
    if (!profile) return fail(profile.error());
    // An offline profile answers with an empty list and sends no request.
    if (!profile->microsoft) return std::vector<MinecraftCape>{};
    if (!profile->sessionToken) return fail(std::string(kNoSession));
    auto client = accounts.http_client();
    if (!client) return fail(client.error());

    auto answer =
        client->send(service::service_request(accounts.endpoints(), service::kCapeList, *profile->sessionToken));
    if (!answer) {
        // Body errors already carry their own text and are passed on unchanged; other failures get
        // the cape-loading prefix.
        if (answer.error_kind() == net::HttpErrorKind::body) return fail(answer.error());
        return fail("No se pudieron cargar las capas: " + answer.error());
    }
    if (!is_success(answer->status))
        return fail(net::api_error_text(static_cast<std::uint16_t>(answer->status), answer->body));
    auto capes = read_json<CapesResponse>(answer->body);
    if (!capes) return fail(capes.error());

    (void)change_profile(accounts, profile_id, [&](Profile& p) { p.capes = capes->capes; });
    return std::move(capes->capes);
}

Result<void> set_active_cape(Accounts& accounts, std::string_view profile_id,
                             const std::optional<std::string>& cape_id) {
    auto profile = stored_profile(accounts, profile_id);
    if (!profile) return fail(profile.error());
    if (!profile->microsoft) return fail("Capes are only supported on Microsoft accounts");
    if (!profile->sessionToken) return fail(std::string(kNoSession));
    auto client = accounts.http_client();
    if (!client) return fail(client.error());

    net::HttpRequest request =
        service::service_request(accounts.endpoints(), service::kActiveCape, *profile->sessionToken);
    request.headers.push_back({"Content-Type", "application/json"});
    // No cape id sends `{"cape_id":null}`, which takes the worn cape off.
    request.body = Json{{"cape_id", cape_id ? Json(*cape_id) : Json(nullptr)}}.dump();
    auto answer = client->send(request);
    // The status decides, also when the body broke off after it; such a body counts as empty.
    const net::HttpResponse* arrived = answer.arrived();
    if (!arrived) return fail("No se pudo cambiar la capa: " + answer.error());
    if (!is_success(arrived->status))
        return fail(net::api_error_text(static_cast<std::uint16_t>(arrived->status),
                                        arrived->incomplete ? std::string_view() : arrived->body));
    // Reached only with a 2xx status. If the body broke off, the call fails with the answer's
    // error instead of parsing part of a body.
    if (!answer) return fail(answer.error());
    auto changed = read_json<MinecraftProfile>(answer->body);
    if (!changed) return fail("error decoding response body");

    // With no worn cape in the answer, capePng is cleared rather than left as it was.
    const MinecraftCape* worn = worn_cape(changed->capes);
    std::optional<std::string> cape_png = worn ? worn->base64 : std::nullopt;
    return change_profile(accounts, profile_id, [&](Profile& p) {
        p.capes = changed->capes;
        p.capePng = cape_png;
    });
}

}  // namespace kelo::accounts::skins
