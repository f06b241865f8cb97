// The message for a non-success answer of the maker's account service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelo::net {

// "kelo-api respondio {status}: {body}", the body cut after 400 characters (Unicode scalar
// values, never splitting one). Bytes that are not UTF-8 are each read as U+FFFD.
std::string api_error_text(std::uint16_t status, std::string_view body);

}  // namespace kelo::net
