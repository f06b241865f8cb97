// The HTTP client for the account service's lookups and the mod-loader version services.
#pragma once

#include "base/result.h"
#include "net/http_client.h"

namespace kelo::accounts {

// A new client on every call: the launcher's user agent and a 20-second whole-request
// time-out; fails with the HTTP library's text.
Result<net::HttpClient> api_http_client();

}  // namespace kelo::accounts
