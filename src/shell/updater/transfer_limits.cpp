/*
 * Reads the announced body length from HTTP response headers and turns libcurl's low-speed abort
 * text into a message stating the configured rate and time window.
 */
#include "shell/updater/transfer_limits.h"

#include <strings.h>

#include <charconv>

namespace kelo::shell::updater {

std::optional<std::uint64_t> announced_length(const std::vector<net::HttpHeader>& headers) {
    for (const auto& header : headers) {
        // The name is matched regardless of case; only the first Content-Length header counts, and
        // a value that is not a number gives nothing instead of a later header being looked at.
        if (header.name.size() != 14 || strncasecmp(header.name.c_str(), "content-length", 14) != 0) continue;
        std::uint64_t length = 0;
        const auto* end = header.value.data() + header.value.size();
        const auto [at, ec] = std::from_chars(header.value.data(), end, length);
        if (ec == std::errc() && at == end) return length;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string transfer_failure_text(const std::string& text, const net::ClientSettings& settings) {
    // libcurl's own words when its low-speed limit ends a transfer.
    if (!settings.low_speed || !text.starts_with("Operation too slow")) return text;
    // With update_low_speed this reads "the server sent less than " plus byte_size_text(1024),
    // then "/s for 60 s".
    return "the server sent less than " +
           byte_size_text(static_cast<std::uint64_t>(settings.low_speed->bytes_per_second)) + "/s for " +
           std::to_string(settings.low_speed->duration.count()) + " s";
}

}  // namespace kelo::shell::updater
