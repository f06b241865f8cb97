// UTF-8 checks and conversions with Rust's str rules: strict validation (no overlong forms,
// no surrogates, nothing above U+10FFFF; NUL is allowed) and lossy decoding that puts one
// U+FFFD in place of each maximal invalid subpart, as String::from_utf8_lossy does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelo {

bool is_valid_utf8(std::string_view bytes);
std::string utf8_lossy(std::string_view bytes);

// Code points of valid UTF-8 text.
std::size_t count_code_points(std::string_view text);
// The first `count` code points of valid UTF-8 text (all of it when shorter).
std::string_view first_code_points(std::string_view text, std::size_t count);

// Appends the UTF-8 form of a code point (a surrogate or anything above U+10FFFF gives U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// Decodes the code point at `offset` and moves `offset` past it; a maximal invalid
// subpart is returned as U+FFFD and skipped as a whole.
char32_t next_code_point(std::string_view text, std::size_t& offset);

}  // namespace kelo
