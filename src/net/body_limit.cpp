/*
 * Describes and checks body limits. Sizes are named in the largest binary unit that divides them
 * exactly, and the refusal text names its subject in English or Spanish. The Content-Length header
 * is read as an unsigned 64-bit number, where overflow counts as larger than any limit.
 */
#include "net/body_limit.h"

#include <strings.h>

#include <charconv>
#include <limits>

#include "net/http_message.h"

namespace kelo::net {

std::string byte_size_text(std::uint64_t bytes) {
    static constexpr const char* units[] = {"GiB", "MiB", "KiB"};
    for (int i = 0; i < 3; ++i) {
        // The units are tried from GiB down, and only exact multiples use a unit. 65536 gives "64
        // KiB", 1536 gives "1536 bytes", and 0 gives "0 bytes".
        const std::uint64_t unit = std::uint64_t{1} << (10 * (3 - i));
        if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + " " + units[i];
    }
    return std::to_string(bytes) + " bytes";
}

std::string body_limit_text(const BodyLimit& limit, std::string_view url) {
    const bool spanish = limit.language == LimitLanguage::spanish;
    std::string subject(limit.what);
    if (subject.empty()) subject = (spanish ? "La respuesta de " : "The response of ") + std::string(url);
    return subject + (spanish ? " ocupa más de " : " is larger than ") + byte_size_text(limit.bytes);
}

std::optional<std::uint64_t> declared_length(const std::vector<HttpHeader>& headers) {
    for (const auto& header : headers) {
        // The first header whose name is Content-Length in any letter case decides; later ones are
        // not looked at.
        if (header.name.size() != 14 || strncasecmp(header.name.c_str(), "content-length", 14) != 0) continue;
        std::uint64_t length = 0;
        const auto* end = header.value.data() + header.value.size();
        const auto [at, ec] = std::from_chars(header.value.data(), end, length);
        // The whole value must be digits: a sign, spaces or a trailing unit give none. An empty
        // value ends in invalid_argument and also gives none.
        if (at != end) return std::nullopt;
        if (ec == std::errc()) return length;
        // More digits than 64 bits hold: larger than any limit.
        if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kelo::net
