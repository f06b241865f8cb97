/*
 * Sends GET requests to the content service and hands back the answer as JSON. content_service_get
 * builds a new HTTP client for each call, appends the form-encoded pairs to the request's address,
 * and sends it. It then decodes the body by its declared charset, refuses a status outside 2xx,
 * parses the text and passes it on with sorted keys. fetch_content_versions only supplies the four
 * query pairs and a failure prefix.
 */
#include "instances/content/content_service.h"

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "core/http_client_factory.h"
#include "instances/content/content_manifest.h"
#include "instances/content/response_text.h"
#include "net/url_encoding.h"

namespace kelo::instances {

std::string content_service_url(const net::Endpoints& endpoints, const service::ServiceRequest& request,
                                const QueryPairs& pairs) {
    // A "?" is always added, whatever the pairs hold, and the pairs keep the order the caller gave
    // them.
    return service::service_request(endpoints, request).url + "?" + net::encode_form(pairs);
}

Result<Json> content_service_get(const net::Endpoints& endpoints, const service::ServiceRequest& request,
                                 const QueryPairs& pairs, std::string_view send_failure_prefix) {
    auto client = core::build_http_client();
    if (!client) return fail(client.error());
    // service_request is built a second time inside content_service_url; only the url of this copy
    // is replaced, so every other setting it carries stays as given.
    net::HttpRequest http = service::service_request(endpoints, request);
    http.url = content_service_url(endpoints, request, pairs);
    auto answer = client->send(http);
    if (!answer) {
        // Only a request-kind failure, one that got no answer, takes the caller's prefix; any
        // other transfer failure, such as a body cut short, passes its text alone.
        if (answer.error_kind() == net::HttpErrorKind::request)
            return fail(std::string(send_failure_prefix) + answer.error());
        return fail(answer.error());
    }
    // Decoded before the status check so that an error answer can be quoted as text, cut to its
    // first 300 code points.
    const std::string text = decode_body_text(answer->body, answer->header("Content-Type"));
    if (answer->status < 200 || answer->status > 299)
        return fail("API de contenido respondio " + std::to_string(answer->status) + ": " +
                    std::string(first_code_points(text, 300)));
    auto parsed = parse_json(text);
    if (!parsed) return fail(parsed.error());
    // Passed on as a plain JSON value, whose objects list their keys in byte order.
    return with_sorted_keys(*parsed);
}

Result<Json> fetch_content_versions(const net::Endpoints& endpoints, std::string_view provider,
                                    std::string_view project_id, std::string_view game_version,
                                    std::string_view loader) {
    return content_service_get(endpoints, service::kContentVersions,
                               {{"provider", std::string(provider)},
                                {"project_id", std::string(project_id)},
                                {"game_version", std::string(game_version)},
                                {"loader", std::string(loader)}},
                               "No se pudieron consultar las versiones: ");
}

}  // namespace kelo::instances
