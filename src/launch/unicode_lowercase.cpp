/*
 * Lower-cases text in two ways. Pure ASCII has only A–Z mapped to a–z, byte by byte. Any other
 * text is first made valid UTF-8 and then lowered by GLib piece by piece between NUL bytes, with
 * each NUL copied through unchanged.
 */
#include "launch/unicode_lowercase.h"

#include <glib.h>

#include <memory>

#include "base/utf8.h"

namespace kelo::launch {
namespace {

// GLib stops at a NUL whatever length it is given.
void append_lowered(std::string& out, std::string_view piece) {
    std::unique_ptr<gchar, decltype(&g_free)> lowered(g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size())),
                                                      &g_free);
    // When GLib returns null, the piece is kept as it was rather than dropped.
    if (lowered) out += lowered.get();
    else out += piece;
}

}  // namespace

std::string unicode_lowercase(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    const std::string valid = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
    std::string out;
    out.reserve(valid.size());
    // For "Ä\0B" the pieces "Ä" and "B" give "ä\0b". On the last piece nul is npos, and substr
    // clamps the length to the rest of the string.
    for (std::size_t start = 0;;) {
        const std::size_t nul = valid.find('\0', start);
        append_lowered(out, std::string_view(valid).substr(start, nul - start));
        if (nul == std::string::npos) return out;
        out += '\0';
        start = nul + 1;
    }
}

}  // namespace kelo::launch
