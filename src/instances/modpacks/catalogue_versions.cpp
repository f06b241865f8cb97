/*
 * Asks the content service's API for the versions of one project that match a game version and
 * loader, and returns the parsed JSON answer.
 */
#include "instances/modpacks/catalogue_versions.h"

#include <string>

#include "base/json_reader.h"
#include "base/utf8.h"
#include "core/http_client_factory.h"
#include "net/url_encoding.h"

namespace kelo::instances::modpacks {

Result<Json> fetch_catalogue_versions(const net::Endpoints& endpoints, std::string_view provider,
                                      std::string_view project_id, std::string_view game_version,
                                      std::string_view loader) {
    auto client = core::build_http_client();
    if (!client) return fail(client.error());
    // Each query value is percent-encoded on its own, so characters such as '&' or spaces in an id
    // cannot split the query.
    const std::string url = endpoints.url(
        net::Endpoint::api, "/launcher/content/versions?provider=" + net::encode_query_component(provider) +
                                "&project_id=" + net::encode_query_component(project_id) +
                                "&game_version=" + net::encode_query_component(game_version) +
                                "&loader=" + net::encode_query_component(loader));
    auto answer = client->get(url);
    // Only a request that was never sent gets the Spanish prefix. Other client failures pass on
    // their own text.
    if (!answer && answer.error_kind() == net::HttpErrorKind::request)
        return fail("No se pudieron consultar las versiones: " + answer.error());
    if (!answer) return fail(answer.error());
    // The body is decoded leniently as UTF-8, so the 300-code-point error excerpt and the JSON
    // reader both get valid text.
    const std::string body = utf8_lossy(answer->body);
    if (answer->status < 200 || answer->status > 299)
        return fail("API de contenido respondio " + std::to_string(answer->status) + ": " +
                    std::string(first_code_points(body, 300)));
    return parse_json(body);
}

}  // namespace kelo::instances::modpacks
