/*
 * Walks the text one sequence at a time, taking its length from the lead byte and rebuilding the
 * code point from the continuation bytes.
 */
#include "archive/utf8_check.h"

#include <cstdint>

namespace kelo::archive {

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t min = 0;
        std::uint32_t cp = 0;
        // Each length has its smallest code point, so an overlong form such as C0 80 rebuilds to
        // 0, below 0x80, and fails.
        if ((lead & 0xe0) == 0xc0) length = 2, min = 0x80, cp = lead & 0x1f;
        else if ((lead & 0xf0) == 0xe0) length = 3, min = 0x800, cp = lead & 0x0f;
        else if ((lead & 0xf8) == 0xf0) length = 4, min = 0x10000, cp = lead & 0x07;
        else return false;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            cp = cp << 6 | (next & 0x3f);
        }
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

}  // namespace kelo::archive
