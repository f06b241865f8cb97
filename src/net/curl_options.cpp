/*
 * Configures easy handles for a client. Fixed options restrict protocols to http and https for
 * both the request and its redirects, keep loopback and the environment's no_proxy hosts off any
 * proxy, and verify peer and host. The optional settings are set only when present. The first
 * failing option stops the rest, and its error is returned.
 */
#include "net/curl_options.h"

#include <cstdlib>

namespace kelo::net {
namespace {

constexpr long kMaxRedirects = 10;

}  // namespace

std::string no_proxy_list() {
    std::string list = "localhost,127.0.0.0/8,::1";
    // Setting CURLOPT_NOPROXY hides the environment's list from libcurl, so carry it over.
    const char* env = std::getenv("no_proxy");
    if (!env || !*env) env = std::getenv("NO_PROXY");
    if (env && *env) list += std::string(",") + env;
    return list;
}

Result<void> apply_client_settings(CURL* easy, const ClientSettings& settings) {
    // Every set call after the first failure is skipped, so result() reports that first failure's
    // text.
    CurlOptionSetter set(easy);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOPROXY, no_proxy_list().c_str());
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // With CURLOPT_CAINFO set, libcurl checks servers against this file instead of the default
    // store.
    if (settings.ca_file) set(CURLOPT_CAINFO, settings.ca_file->c_str());
    if (settings.user_agent) set(CURLOPT_USERAGENT, settings.user_agent->c_str());
    // Durations are passed as long counts of milliseconds or seconds, as each option expects.
    if (settings.timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count()));
    if (settings.connect_timeout)
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout->count()));
    if (settings.low_speed) {
        set(CURLOPT_LOW_SPEED_LIMIT, settings.low_speed->bytes_per_second);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.low_speed->duration.count()));
    }
    set(CURLOPT_FOLLOWLOCATION, settings.follow_redirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    if (settings.idle_connection_age)
        set(CURLOPT_MAXAGE_CONN, static_cast<long>(settings.idle_connection_age->count()));
    set(CURLOPT_TCP_NODELAY, settings.tcp_nodelay ? 1L : 0L);
    // Without a value, CURLOPT_BUFFERSIZE is not set at all, so libcurl keeps its own size.
    if (settings.receive_buffer_bytes) set(CURLOPT_BUFFERSIZE, *settings.receive_buffer_bytes);
    return set.result();
}

}  // namespace kelo::net
