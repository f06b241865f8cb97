// The one HTTP client that the installers, the version list and the instance file cache
// share: built on first use and kept, for the life of the process, by the application context,
// which lends it to whoever downloads.
#pragma once

#include <memory>
#include <mutex>

#include "net/client_settings.h"
#include "net/download_engine.h"
#include "net/http_client.h"

namespace kelo::install {

// Plain requests and download phases over the same settings.
struct InstallClient {
    InstallClient(net::HttpClient client, net::ClientSettings settings)
        : http(std::move(client)), downloads(std::move(settings)) {}

    net::HttpClient http;
    net::DownloadEngine downloads;
};

// Idle connections kept 90 s, at most 50 idle per host, TCP no-delay, no user agent, no overall
// time-out; a connect gives up after 30 s and a transfer under 1 KiB/s for 60 s is aborted.
net::ClientSettings shared_client_settings();

class SharedHttpClient {
public:
    SharedHttpClient() : SharedHttpClient(shared_client_settings()) {}
    explicit SharedHttpClient(net::ClientSettings settings) : settings_(std::move(settings)) {}

    // Builds the client on first use (falling back to default settings when that fails);
    // concurrent first users wait for the one build.
    const InstallClient& get() const;

private:
    net::ClientSettings settings_;
    mutable std::once_flag built_;
    mutable std::unique_ptr<InstallClient> client_;
};

}  // namespace kelo::install
