// The three JSON text forms, written as serde_json writes them: pretty (two-space indent,
// `"key": value`, [] and {} for empty containers, no final line feed), compact, and compact
// with keys sorted by byte order at every level. Member order is otherwise kept as inserted.
#pragma once

#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace kelo {

std::string write_json_pretty(const Json& value);
std::string write_json_compact(const Json& value);
std::string write_json_sorted(const Json& value);

// A copy with the keys of every object, at every level, in ascending byte order: the value
// that a plain JSON answer or document is passed on as.
Json with_sorted_keys(const Json& value);

// A string as a JSON literal with its quotes: \" \\ \b \f \n \r \t, other control
// characters as \u00xx (lower-case hex), everything else raw; invalid UTF-8 becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);
std::string json_string_literal(std::string_view text);
// The bytes append_json_string writes for valid UTF-8 text, quotes left out; any split of the
// text adds up to the same.
std::size_t json_string_size(std::string_view text);

// The shortest text that reads back as the same number, in serde_json's (ryu's) form:
// whole numbers keep ".0" ("1.0", "100000000000000.0"), exponents without "+" or leading
// zeros ("1e21", "1.5e-7"); non-finite numbers are written as "null".
std::string format_f64(double value);
// The same for a 32-bit float, shortest as a float: 0.9f is "0.9", 0.6f + 0.3f is "0.90000004".
std::string format_f32(float value);
// The double that a float's shortest text reads back as, so that a Json value holding it is
// written with the float's digits (0.9f gives 0.9, not 0.8999999761581421).
double f32_as_written(float value);

}  // namespace kelo
