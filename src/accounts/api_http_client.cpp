#include "accounts/api_http_client.h"

#include <chrono>

#include "core/http_client_factory.h"

namespace kelo::accounts {

// Fills a ClientSettings with the launcher's user agent and the time-out and hands it to
// HttpClient::create, whose failure is returned unchanged.
Result<net::HttpClient> api_http_client() {
    net::ClientSettings settings;
    settings.user_agent = core::launcher_user_agent();
    settings.timeout = std::chrono::seconds(20);
    return net::HttpClient::create(std::move(settings));
}

}  // namespace kelo::accounts
