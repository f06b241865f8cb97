/*
 * Builds a fresh HTTP client with the launcher's user agent and a 20-second time-out on each call.
 */
#include "core/api_http_client.h"

#include <chrono>

#include "core/http_client_factory.h"

namespace kelo::core {

Result<net::HttpClient> api_http_client() {
    net::ClientSettings settings;
    settings.user_agent = launcher_user_agent();
    settings.timeout = std::chrono::seconds(20);
    return net::HttpClient::create(std::move(settings));
}

}  // namespace kelo::core
