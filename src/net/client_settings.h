// How an HTTP client behaves; a default-constructed value is libcurl's own behaviour.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kelo::net {

// Aborts a transfer slower than `bytes_per_second` for `duration`.
struct LowSpeedLimit {
    long bytes_per_second = 0;
    std::chrono::seconds duration{0};
};

struct ClientSettings {
    std::optional<std::string> user_agent{};  // none: no User-Agent header
    // From the start of a request until the whole body is read; none: no limit.
    std::optional<std::chrono::milliseconds> timeout{};
    std::optional<std::chrono::milliseconds> connect_timeout{};  // none: libcurl's default
    std::optional<LowSpeedLimit> low_speed{};
    bool follow_redirects = true;  // at most 10
    // An idle pooled connection older than this is closed; none: libcurl's default.
    std::optional<std::chrono::seconds> idle_connection_age{};
    std::size_t max_idle_per_host = 50;
    bool tcp_nodelay = true;
    // libcurl's receive buffer per transfer; none: its default of 16 KiB.
    std::optional<long> receive_buffer_bytes{};
    // Trust exactly the certificates in this PEM file instead of the system's store (tests).
    std::optional<std::filesystem::path> ca_file{};
};

}  // namespace kelo::net
