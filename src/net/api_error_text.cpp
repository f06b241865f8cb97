#include "net/api_error_text.h"

namespace kelo::net {
namespace {

constexpr std::size_t kMaxBodyCharacters = 400;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequence_length(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && byte(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && byte(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

std::string api_error_text(std::uint16_t status, std::string_view body) {
    std::string text = "kelo-api respondio " + std::to_string(status) + ": ";
    for (std::size_t taken = 0; taken < kMaxBodyCharacters && !body.empty(); ++taken) {
        std::size_t length = sequence_length(body);
        if (length == 0) {
            text += kReplacement;
            body.remove_prefix(1);
        } else {
            text += body.substr(0, length);
            body.remove_prefix(length);
        }
    }
    return text;
}

}  // namespace kelo::net
