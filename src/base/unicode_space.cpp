/*
 * Tests code points against the Unicode White_Space set and builds trimming and splitting on it by
 * walking text one code point at a time with next_code_point. Invalid bytes decode as U+FFFD,
 * which is not White_Space, so they stop trimming and stay inside words.
 */
#include "base/unicode_space.h"

#include "base/utf8.h"

namespace kelo {

bool is_unicode_whitespace(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        // The eleven spaces U+2000 to U+200A form a range; with the fourteen cases above they make
        // up the whole set.
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_unicode_start(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        // Decoding into a copy of the offset leaves `offset` at the start of the first non-space
        // code point.
        if (!is_unicode_whitespace(next_code_point(text, next))) break;
        offset = next;
    }
    return text.substr(offset);
}

std::string_view trim_unicode_end(std::string_view text) {
    std::size_t end = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const bool space = is_unicode_whitespace(next_code_point(text, offset));
        // The end moves past each non-space code point, so trailing spaces are left out; text of
        // only spaces keeps end at 0 and gives an empty result.
        if (!space) end = offset;
    }
    return text.substr(0, end);
}

std::string_view trim_unicode(std::string_view text) { return trim_unicode_end(trim_unicode_start(text)); }

bool has_non_whitespace(std::string_view text) { return !trim_unicode_start(text).empty(); }

std::vector<std::string> split_unicode_whitespace(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        if (is_unicode_whitespace(next_code_point(text, offset))) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            // The word keeps the original bytes, invalid ones included, not the decoded code
            // point.
            word.append(text.substr(start, offset - start));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace kelo
