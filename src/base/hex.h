// Lower-case hexadecimal text of bytes, and its strict inverse; percent escapes undone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo {

std::string to_hex(const std::uint8_t* data, std::size_t size);
inline std::string to_hex(std::string_view bytes) {
    return to_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
template <std::size_t N>
std::string to_hex(const std::array<std::uint8_t, N>& bytes) {
    return to_hex(bytes.data(), N);
}

// The value of one hexadecimal digit of either case; -1 for another character.
int hex_digit_value(char c);

// Accepts upper- and lower-case digits; an odd length or another character fails.
Result<std::string> hex_decode(std::string_view text);

// Every "%XX" (two hexadecimal digits of either case) becomes its byte; everything else is
// kept, "+" included. A "%" without two digits after it fails.
Result<std::string> percent_decode(std::string_view text);

// As percent_decode for a form's fields: "+" is a space, and a "%" without two digits after
// it is kept as it is.
std::string form_decode(std::string_view text);

}  // namespace kelo
