// The HTTP client for the maker's account and content services: a new one per command.
#pragma once

#include <string>

#include "base/result.h"
#include "net/http_client.h"

namespace kelo::core {

// "KeloLauncher/" followed by the program's version.
std::string launcher_user_agent();

// The launcher's user agent and a 60-second whole-request time-out (a request's own time-out
// takes its place); fails with the HTTP library's text.
Result<net::HttpClient> build_http_client();

}  // namespace kelo::core
