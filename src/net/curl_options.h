// The options that every transfer of a client carries: only http and https, the proxy
// variables honoured but loopback never proxied, TLS verified, time-outs, redirects, pooling.
#pragma once

#include <curl/curl.h>

#include <string>

#include "base/result.h"
#include "net/client_settings.h"

namespace kelo::net {

// Sets easy-handle options one after another; the first failure is kept and later ones skipped.
class CurlOptionSetter {
public:
    explicit CurlOptionSetter(CURL* easy) : easy_(easy) {}

    template <class T>
    void operator()(CURLoption option, T value) {
        if (code_ == CURLE_OK) code_ = curl_easy_setopt(easy_, option, value);
    }
    Result<void> result() const {
        if (code_ == CURLE_OK) return success();
        return fail(curl_easy_strerror(code_));
    }

private:
    CURL* easy_;
    CURLcode code_ = CURLE_OK;
};

// Sets the client-wide options on a fresh (or reset) easy handle.
Result<void> apply_client_settings(CURL* easy, const ClientSettings& settings);

// Hosts that never go through a proxy: loopback, then the environment's no_proxy list.
std::string no_proxy_list();

}  // namespace kelo::net
