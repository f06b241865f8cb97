/*
 * Validates, decodes and encodes UTF-8. sequence_length is the one check every reader goes
 * through: it gives a sequence's width, or the length of the bad bytes to skip. decode then builds
 * the code point from a width that check has confirmed. is_valid_utf8, utf8_lossy and
 * next_code_point differ only in what they do with a failed sequence: stop, append one U+FFFD, or
 * return U+FFFD.
 */
#include "base/utf8.h"

namespace kelo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence at `offset` (1 to 4), or 0 when it is invalid; then
// `invalid_length` is the length of its maximal invalid subpart (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t offset, std::size_t& invalid_length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The caller must pass an offset inside the text, because the lead byte is read without a
    // bounds check.
    const unsigned char lead = byte(offset);
    invalid_length = 1;
    if (lead < 0x80) return 1;
    std::size_t width = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // The narrowed second-byte ranges refuse overlong forms (E0 80..9F, F0 80..8F), surrogates (ED
    // A0..BF) and values above U+10FFFF (F4 90..BF).
    if (lead >= 0xC2 && lead <= 0xDF) {
        width = 2;
    } else if (lead == 0xE0) {
        width = 3, low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        width = 3;
    } else if (lead == 0xED) {
        width = 3, high = 0x9F;
    } else if (lead == 0xF0) {
        width = 4, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        width = 4;
    } else if (lead == 0xF4) {
        width = 4, high = 0x8F;
    } else {
        // C0, C1, F5 to FF and lone continuation bytes 80 to BF end here with invalid_length 1.
        return 0;
    }
    for (std::size_t k = 1; k < width; ++k) {
        if (offset + k >= s.size()) {
            invalid_length = k;
            return 0;
        }
        const unsigned char b = byte(offset + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        // invalid_length counts the bytes before the bad one: for E2 82 41, k is 2, so E2 82
        // become one U+FFFD and 41 is read next.
        if (b < lo || b > hi) {
            invalid_length = k;
            return 0;
        }
    }
    return width;
}

// Precondition: width is the one sequence_length returned for this offset. For C3 A9, (0x03 << 6)
// | 0x29 gives U+00E9.
char32_t decode(std::string_view s, std::size_t offset, std::size_t width) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    switch (width) {
        case 1: return byte(offset);
        case 2: return (byte(offset) & 0x1F) << 6 | (byte(offset + 1) & 0x3F);
        case 3: return (byte(offset) & 0x0F) << 12 | (byte(offset + 1) & 0x3F) << 6 | (byte(offset + 2) & 0x3F);
        default:
            return (byte(offset) & 0x07) << 18 | (byte(offset + 1) & 0x3F) << 12 | (byte(offset + 2) & 0x3F) << 6 |
                   (byte(offset + 3) & 0x3F);
    }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t invalid = 0;
        const std::size_t width = sequence_length(bytes, i, invalid);
        if (width == 0) return false;
        i += width;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    // The input size is only a starting capacity, because each replaced byte run grows to three
    // bytes.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t invalid = 0;
        const std::size_t width = sequence_length(bytes, i, invalid);
        if (width == 0) {
            append_utf8(out, kReplacement);
            i += invalid;
        } else {
            out.append(bytes.substr(i, width));
            i += width;
        }
    }
    return out;
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a sequence, so every other byte starts one; the
        // count matches next_code_point's only on valid text.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    // The loop stops early at the end of the text, so a count beyond the text returns all of it.
    for (std::size_t n = 0; n < count && offset < text.size(); ++n) next_code_point(text, offset);
    return text.substr(0, offset);
}

void append_utf8(std::string& out, char32_t cp) {
    // U+00E9 becomes C3 A9 below, while U+D800 would be ill-formed and goes out as EF BF BD.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t next_code_point(std::string_view text, std::size_t& offset) {
    std::size_t invalid = 0;
    const std::size_t width = sequence_length(text, offset, invalid);
    // A bad run advances the offset by its maximal invalid subpart, at least 1 byte, so a loop on
    // offset always ends.
    if (width == 0) {
        offset += invalid;
        return kReplacement;
    }
    const char32_t cp = decode(text, offset, width);
    offset += width;
    return cp;
}

}  // namespace kelo
