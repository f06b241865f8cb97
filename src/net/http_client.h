// An HTTP client over libcurl. Copies share one state (settings, connection pool, DNS and TLS
// session caches), and any number of threads may send through it at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "net/client_settings.h"
#include "net/http_message.h"

namespace kelo::net {

// Takes the body of the final answer in chunks; false stops the transfer (a body error).
using BodySink = std::function<bool(std::string_view chunk)>;
// Takes the status and headers of the final answer before its body; false stops the transfer.
using HeadSink = std::function<bool(int status, const std::vector<HttpHeader>& headers)>;

class HttpClient {
public:
    // Fails with libcurl's text when its handles cannot be made.
    static Result<HttpClient> create(ClientSettings settings = {});

    HttpResult send(const HttpRequest& request) const;
    // The answer's body goes to `sink` instead of into the response.
    HttpResult send(const HttpRequest& request, const BodySink& sink) const;
    HttpResult send(const HttpRequest& request, const BodySink& sink, const HeadSink& head) const;
    HttpResult get(std::string url, BodyLimit limit = {}) const;

    const ClientSettings& settings() const;

private:
    struct State;
    explicit HttpClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace kelo::net
