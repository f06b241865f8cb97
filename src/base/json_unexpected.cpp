#include "base/json_unexpected.h"

#include <cstdio>

#include "base/json_writer.h"
#include "base/utf8.h"

namespace kelo::json_detail {
namespace {

// Characters that Debug writes as \u{..}: controls, separators other than the space,
// common format and private-use characters, noncharacters and combining marks.
bool escaped_in_debug(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},    {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x0300, 0x036F},
        {0x0483, 0x0489},   {0x0591, 0x05BD},    {0x0600, 0x0605}, {0x0610, 0x061A}, {0x061C, 0x061C},
        {0x064B, 0x065F},   {0x0670, 0x0670},    {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x1680, 0x1680},
        {0x180E, 0x180E},   {0x1AB0, 0x1AFF},    {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F},
        {0x205F, 0x206F},   {0x20D0, 0x20F0},    {0x3000, 0x3000}, {0xD800, 0xF8FF}, {0xFDD0, 0xFDEF},
        {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},    {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFB}, {0xFFFE, 0xFFFF},
        {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
    };
    for (const auto& r : ranges) {
        if (c >= r.first && c <= r.last) return true;
    }
    // Beyond the table, any code point whose low 16 bits are FFFE or FFFF also matches, e.g.
    // 0x1FFFE, since 0x1FFFE & 0xFFFE is 0xFFFE.
    return (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string unexpected_number(const JsonNumber& number) {
    switch (number.kind) {
        case JsonNumber::Kind::unsigned_integer: return "integer `" + std::to_string(number.u) + "`";
        case JsonNumber::Kind::signed_integer: return "integer `" + std::to_string(number.i) + "`";
        case JsonNumber::Kind::floating: break;
    }
    // Floating values use the JSON writer's shortest form, so 1.5 gives floating point `1.5` and
    // 100.0 gives floating point `100.0`.
    return "floating point `" + format_f64(number.f) + "`";
}

std::string unexpected_string(std::string_view text) {
    std::string out = "string \"";
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const char32_t c = next_code_point(text, offset);
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case 0: out += "\\0"; continue;
            default: break;
        }
        if (escaped_in_debug(c)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out.append(text.substr(start, offset - start));
        }
    }
    out += '"';
    return out;
}

// E.g. ("integer `5`", "a boolean") gives: invalid type: integer `5`, expected a boolean.
std::string invalid_type_text(std::string_view unexpected, std::string_view expected) {
    std::string out = "invalid type: ";
    out += unexpected;
    out += ", expected ";
    out += expected;
    return out;
}

}  // namespace kelo::json_detail
