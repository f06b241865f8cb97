// What the update service may send and how slowly: the endpoint's answer and the package are
// read only up to their limits (refused at once when their announced length is above), and a
// transfer below the low-speed rate for the whole window ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/body_limit.h"
#include "net/client_settings.h"
#include "net/http_message.h"

namespace kelo::shell::updater {

inline constexpr std::uint64_t max_package_bytes = std::uint64_t{1} << 30;
inline constexpr net::LowSpeedLimit update_low_speed{1024, std::chrono::seconds(60)};

// The Content-Length among the headers, when there is one and it is a number.
std::optional<std::uint64_t> announced_length(const std::vector<net::HttpHeader>& headers);

using net::byte_size_text;

// libcurl's failure text, or what the low-speed limit means when it ended the transfer.
std::string transfer_failure_text(const std::string& text, const net::ClientSettings& settings);

}  // namespace kelo::shell::updater
