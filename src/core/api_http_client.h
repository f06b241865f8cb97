// The HTTP client for the account service and the mod-loader version services: a new one
// per call.
#pragma once

#include "base/result.h"
#include "net/http_client.h"

namespace kelo::core {

// The launcher's user agent and a 20-second whole-request time-out; fails with the HTTP
// library's text.
Result<net::HttpClient> api_http_client();

}  // namespace kelo::core
