/*
 * Turns a non-success status and body into one message. The body is made valid UTF-8 before the
 * cut, so the 400-character limit counts whole code points.
 */
#include "net/api_error_text.h"

#include "base/utf8.h"

namespace kelo::net {

std::string api_error_text(std::uint16_t status, std::string_view body) {
    constexpr std::size_t kMaxBodyCharacters = 400;
    std::string text = utf8_lossy(body);
    return "kelo-api respondio " + std::to_string(status) + ": " +
           std::string(first_code_points(text, kMaxBodyCharacters));
}

}  // namespace kelo::net
