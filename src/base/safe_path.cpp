/*
 * Checks text for C0, DEL and C1 control characters, escapes them for messages, and joins
 * slash-separated segments below a root, refusing any segment that could leave it or name a drive.
 */
#include "base/safe_path.h"

namespace kelo {

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080-U+009F are encoded as C2 80 - C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

std::string escape_control_characters(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (!c1 && c >= 0x20 && c != 0x7F) {
            out += text[i];
            continue;
        }
        if (c1) c = static_cast<unsigned char>(text[++i]);
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

bool is_safe_path_segment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (segment.find_first_of("/\\") != std::string_view::npos) return false;
    if (has_control_character(segment)) return false;
    // Only a letter then a colon is a drive: "C:" and "c:x" fail, while "1:" passes.
    bool drive = segment.size() >= 2 && segment[1] == ':' &&
                 ((segment[0] >= 'A' && segment[0] <= 'Z') || (segment[0] >= 'a' && segment[0] <= 'z'));
    return !drive;
}

Result<std::filesystem::path> safe_join(const std::filesystem::path& root, std::string_view relative) {
    std::filesystem::path out = root;
    std::string_view rest = relative;
    while (true) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        // Empty segments fail too, so "", "a//b" and "a/" are refused; the message quotes the
        // whole relative text.
        if (!is_safe_path_segment(segment)) return fail("Unsafe path: " + std::string(relative));
        out /= std::string(segment);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return out;
}

}  // namespace kelo
