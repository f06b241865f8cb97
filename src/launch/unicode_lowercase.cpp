#include "launch/unicode_lowercase.h"

#include <glib.h>

#include <memory>

#include "base/utf8.h"

namespace kelo::launch {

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
    std::unique_ptr<gchar, decltype(&g_free)> lowered(g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size())),
                                                      &g_free);
    return lowered ? std::string(lowered.get()) : valid;
}

}  // namespace kelo::launch
