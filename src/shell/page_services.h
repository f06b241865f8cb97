// What the shell tells the page before the page's own scripts run: where the outside
// services are, the very addresses the back end uses (the build's, or a test's overrides).
#pragma once

#include <string>

#include "net/endpoints.h"

namespace kelo::shell {

// Sets `window.__KELO_SERVICES__` to {api, skinImages}, the values written as JSON strings.
std::string page_services_script(const net::Endpoints& endpoints);

}  // namespace kelo::shell
