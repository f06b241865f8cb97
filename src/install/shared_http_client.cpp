/*
 * Builds the install client once per process and keeps it for later callers. get runs a single
 * build under a once flag: it tries the stored settings first, then falls back to default settings
 * when that build yields nothing or throws. The tuned settings themselves come from
 * shared_client_settings.
 */
#include "install/shared_http_client.h"

#include <chrono>
#include <stdexcept>

namespace kelo::install {
namespace {

std::unique_ptr<InstallClient> build(const net::ClientSettings& settings) {
    auto http = net::HttpClient::create(settings);
    if (!http) return nullptr;
    return std::make_unique<InstallClient>(std::move(*http), settings);
}

}  // namespace

net::ClientSettings shared_client_settings() {
    using namespace std::chrono_literals;
    net::ClientSettings settings;
    settings.idle_connection_age = 90s;
    settings.max_idle_per_host = 50;
    settings.tcp_nodelay = true;
    settings.connect_timeout = 30s;
    settings.low_speed = net::LowSpeedLimit{1024, 60s};
    return settings;
}

const InstallClient& SharedHttpClient::get() const {
    std::call_once(built_, [this] {
        std::unique_ptr<InstallClient> client;
        try {
            client = build(settings_);
        } catch (const std::exception&) {
        }
        // An exception from the first build counts the same as a null result. Only when the
        // default-settings build also yields nothing does get throw, and because call_once then
        // leaves the flag unset, a later caller tries the build again.
        client_ = client ? std::move(client) : build(net::ClientSettings{});
        if (!client_) throw std::runtime_error("cannot build an HTTP client");
    });
    return *client_;
}

}  // namespace kelo::install
