// The text of an answer's body in the character set that its Content-Type declares (UTF-8
// when none is declared or the name is unknown), malformed sequences replaced by U+FFFD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::instances {

// The `charset` parameter of a Content-Type value, lower-cased and unquoted.
std::optional<std::string> declared_charset(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

}  // namespace kelo::instances
