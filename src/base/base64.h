// Base64 with the standard alphabet and padding. Decoding is strict: no white space, no
// missing or misplaced padding, and the unused bits of the last group must be zero, so
// every accepted text is the canonical encoding of its bytes.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo {

std::string base64_encode(std::string_view bytes);
Result<std::string> base64_decode(std::string_view text);

}  // namespace kelo
