/*
 * Looks up a response header with a byte-wise, ASCII case-insensitive name compare, returning the
 * first match in arrival order.
 */
#include "net/http_message.h"

#include <algorithm>
#include <cctype>

namespace kelo::net {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    auto same = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
    for (const auto& field : headers)
        if (std::equal(field.name.begin(), field.name.end(), name.begin(), name.end(), same)) return field.value;
    return std::nullopt;
}

}  // namespace kelo::net
