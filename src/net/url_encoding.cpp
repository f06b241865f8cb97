/*
 * Percent-encodes text byte by byte with upper-case hex. Path segments and query parts keep only
 * the RFC 3986 unreserved set, and form bodies keep a slightly different set and write spaces as
 * "+".
 */
#include "net/url_encoding.h"

namespace kelo::net {
namespace {

bool is_alnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_unreserved(unsigned char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool is_form_safe(unsigned char c) { return is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_'; }

void append_escaped(std::string& out, unsigned char c) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // The high nibble comes first: a space (0x20) becomes "%20".
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

std::string percent_encode(std::string_view text) {
    std::string out;
    // Only a lower bound: each escaped byte takes three characters.
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (is_unreserved(c)) out += static_cast<char>(c);
        else append_escaped(out, c);
    }
    return out;
}

void append_form_text(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        // Unlike in the path set, "~" is escaped while "*" is kept, so "a b~" becomes "a+b%7E".
        if (c == ' ') out += '+';
        else if (is_form_safe(c)) out += static_cast<char>(c);
        else append_escaped(out, c);
    }
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
    // A whole segment of dots would be removed or climb a level in the client's path.
    if (text == "." || text == "..") return text.size() == 1 ? "%2E" : "%2E%2E";
    return percent_encode(text);
}

std::string encode_query_component(std::string_view text) { return percent_encode(text); }

std::string encode_form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // The separator goes before every field but the first, and an empty field list gives an
        // empty string.
        if (!out.empty()) out += '&';
        append_form_text(out, name);
        out += '=';
        append_form_text(out, value);
    }
    return out;
}

}  // namespace kelo::net
