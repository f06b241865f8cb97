// How the JSON reader names a value that has the wrong type, in serde's words:
// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"abc\"",
// "sequence", "map".
#pragma once

#include <string>
#include <string_view>

#include "base/json_reader.h"

namespace kelo::json_detail {

std::string unexpected_number(const JsonNumber& number);
// The string as Rust's Debug form writes it: quoted, with \" \\ \n \r \t \0 and \u{..}
// for control, separator, format, private-use and combining characters.
std::string unexpected_string(std::string_view text);
std::string invalid_type_text(std::string_view unexpected, std::string_view expected);

}  // namespace kelo::json_detail
