/*
 * Converts between standard UTF-8 and Java's modified form one character at a time:
 * to_modified_utf8 decodes and validates each standard sequence and re-encodes it, while
 * from_modified_utf8 reads units of at most three bytes through read_unit and pairs surrogates
 * back into one code point. Both share append_utf8 for values that need no special form.
 */
#include "instances/game_files/modified_utf8.h"

#include <cstdint>

namespace kelo::instances {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Standard encoding by value range; e.g. U+00E9 gives C3 A9 (0xC0 | 0x03, then 0x80 | 0x29).
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Writes one UTF-16 unit in the three-byte form; used for each half of a surrogate pair.
void append_three_bytes(std::string& out, char32_t unit) {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
}

// Reads one code unit of modified UTF-8 at `pos` (a value up to U+FFFF).
Result<char32_t> read_unit(std::string_view bytes, std::size_t& pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80) {
        pos += 1;
        return char32_t{lead};
    }
    if ((lead & 0xE0) == 0xC0) {
        // The lead's high bits fix the length: 110xxxxx two bytes, 1110xxxx three; a four-byte
        // lead falls to the final failure, as modified UTF-8 writes such characters as surrogate
        // pairs.
        if (pos + 1 >= bytes.size() || !is_continuation(at(pos + 1))) return fail("malformed modified UTF-8");
        const char32_t unit = ((lead & 0x1F) << 6) | (at(pos + 1) & 0x3F);
        // C0 80 decodes to 0 and is accepted, being how NUL is written; any other two-byte value
        // under 0x80 is overlong.
        if (unit < 0x80 && unit != 0) return fail("overlong modified UTF-8");
        pos += 2;
        return unit;
    }
    if ((lead & 0xF0) == 0xE0) {
        if (pos + 2 >= bytes.size() || !is_continuation(at(pos + 1)) || !is_continuation(at(pos + 2)))
            return fail("malformed modified UTF-8");
        const char32_t unit = ((lead & 0x0F) << 12) | ((at(pos + 1) & 0x3F) << 6) | (at(pos + 2) & 0x3F);
        if (unit < 0x800) return fail("overlong modified UTF-8");
        pos += 3;
        return unit;
    }
    return fail("malformed modified UTF-8");
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Result<std::string> from_modified_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto unit = read_unit(bytes, pos);
        if (!unit) return fail(unit.error());
        // A low surrogate is only valid right after a high one, which the code below reads itself.
        if (is_low_surrogate(*unit)) return fail("lone surrogate in modified UTF-8");
        if (!is_high_surrogate(*unit)) {
            append_utf8(out, *unit);
            continue;
        }
        if (pos >= bytes.size()) return fail("lone surrogate in modified UTF-8");
        auto low = read_unit(bytes, pos);
        if (!low) return fail(low.error());
        if (!is_low_surrogate(*low)) return fail("lone surrogate in modified UTF-8");
        // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
    }
    return out;
}

Result<std::string> to_modified_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const unsigned char lead = at(pos);
        // A continuation byte (80 to BF) or F8 and above as lead gives length 0 and fails.
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (length == 0 || pos + length > utf8.size()) return fail("invalid UTF-8");
        char32_t code = length == 1   ? lead
                        : length == 2 ? (lead & 0x1F)
                        : length == 3 ? (lead & 0x0F)
                                      : (lead & 0x07);
        for (std::size_t i = 1; i < length; ++i) {
            if (!is_continuation(at(pos + i))) return fail("invalid UTF-8");
            code = (code << 6) | (at(pos + i) & 0x3F);
        }
        // Indexed by length: each sequence must carry at least the smallest value of its length,
        // so an input C0 80 is refused here as overlong; surrogates and values past U+10FFFF are
        // refused too.
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("invalid UTF-8");
        pos += length;
        if (code == 0) {
            out += "\xC0\x80";
        } else if (code < 0x10000) {
            append_utf8(out, code);
        } else {
            // Example: U+1F600 gives offset 0xF600, a high half of 0xD800 + 0x3D = 0xD83D and a
            // low half of 0xDC00 + 0x200 = 0xDE00, six bytes in all.
            const char32_t offset = code - 0x10000;
            append_three_bytes(out, 0xD800 + (offset >> 10));
            append_three_bytes(out, 0xDC00 + (offset & 0x3FF));
        }
    }
    return out;
}

}  // namespace kelo::instances
