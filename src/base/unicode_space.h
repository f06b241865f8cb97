// The Unicode White_Space property (25 code points) and trimming with Rust's str::trim,
// trim_start and trim_end semantics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// The words of `text` between runs of White_Space, as Rust's split_whitespace gives them.
std::vector<std::string> split_unicode_whitespace(std::string_view text);

bool is_unicode_whitespace(char32_t code_point);

std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_start(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);

// True when the text holds at least one code point that is not White_Space.
bool has_non_whitespace(std::string_view text);

}  // namespace kelo
