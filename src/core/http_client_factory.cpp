/*
 * Builds a fresh HTTP client for each command, with the launcher's name and version as user agent
 * and one time-out for every request.
 */
#include "core/http_client_factory.h"

#include <chrono>

#include "base/launcher_version.h"

namespace kelo::core {

std::string launcher_user_agent() { return "KeloLauncher/" + std::string(launcher_version()); }

Result<net::HttpClient> build_http_client() {
    net::ClientSettings settings;
    settings.user_agent = launcher_user_agent();
    settings.timeout = std::chrono::seconds(60);
    return net::HttpClient::create(std::move(settings));
}

}  // namespace kelo::core
