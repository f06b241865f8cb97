// Requests to the maker's content service under `/launcher/content/`: a fresh client per
// call, the query pairs form-encoded in their order, no token, and the answer read as JSON.
// `fetch_content_versions` is the versions query shared by installs, the catalogue and
// modpacks.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "net/endpoints.h"
#include "service/service_requests.h"

namespace kelo::instances {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The request's address followed by "?" and the pairs, every pair sent even when empty.
std::string content_service_url(const net::Endpoints& endpoints, const service::ServiceRequest& request,
                                const QueryPairs& pairs);

// Fails with the client factory's text, `send_failure_prefix` followed by the transfer's text
// for a request that got no answer, the transfer's text alone for a body cut short,
// "API de contenido respondio {status}: {first 300 characters}" outside 2xx, or the JSON
// reader's text.
Result<Json> content_service_get(const net::Endpoints& endpoints, const service::ServiceRequest& request,
                                 const QueryPairs& pairs, std::string_view send_failure_prefix);

// The versions answer for a project, passed on unchanged: pairs provider, project_id,
// game_version, loader.
Result<Json> fetch_content_versions(const net::Endpoints& endpoints, std::string_view provider,
                                    std::string_view project_id, std::string_view game_version,
                                    std::string_view loader);

}  // namespace kelo::instances
