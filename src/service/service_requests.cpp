/*
 * Turns one ServiceRequest description into an HTTP request on the api endpoint: its method, its
 * path with the percent-encoded segment appended, its answer's body limit and an optional bearer
 * header.
 */
#include "service/service_requests.h"

#include "net/url_encoding.h"

namespace kelo::service {

net::HttpRequest service_request(const net::Endpoints& endpoints, const ServiceRequest& request,
                                 std::optional<std::string_view> bearer, std::string_view segment) {
    net::HttpRequest out;
    out.method = std::string(request.method);
    out.url = endpoints.url(net::Endpoint::api, std::string(request.path) + net::encode_path_segment(segment));
    out.body_limit = request.answer;
    if (bearer) out.headers.push_back({"Authorization", "Bearer " + std::string(*bearer)});
    return out;
}

}  // namespace kelo::service
