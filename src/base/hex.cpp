/*
 * Converts between bytes and hex text and decodes percent escapes. Encoding writes lower-case
 * digits, while the decoders accept either case through hex_digit_value. percent_decode and
 * form_decode share decode_escapes and differ only in whether a bad escape fails or is kept
 * literally, and whether '+' becomes a space.
 */
#include "base/hex.h"

#include <optional>

namespace kelo {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string to_hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first: 0xA7 becomes "a7".
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return out;
}

Result<std::string> hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return fail("Invalid hex: odd length");
    // Odd lengths were rejected, so each output byte takes exactly two input digits.
    std::string out(text.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = hex_digit_value(text[2 * i]);
        int lo = hex_digit_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return fail("Invalid hex: unexpected character");
        out[i] = static_cast<char>(hi << 4 | lo);
    }
    return out;
}

namespace {

// Absent at a bad escape unless `form`, which keeps it and reads "+" as a space.
std::optional<std::string> decode_escapes(std::string_view text, bool form) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && form) {
            c = ' ';
        } else if (c == '%') {
            // The bounds checks make a '%' within the last two characters a bad escape rather than
            // a read past the end: "a%4" fails in strict mode and stays "a%4" in form mode.
            const int hi = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi << 4 | lo);
                // Skips the two digits consumed, so "%41" yields one character, 0x41.
                i += 2;
            } else if (!form) {
                return std::nullopt;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

Result<std::string> percent_decode(std::string_view text) {
    auto decoded = decode_escapes(text, false);
    if (!decoded) return fail("Invalid percent escape");
    return std::move(*decoded);
}

// Form mode never returns absent, so the result is dereferenced without a check.
std::string form_decode(std::string_view text) { return *decode_escapes(text, true); }

}  // namespace kelo
