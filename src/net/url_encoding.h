// Percent-encoding for URL parts and the application/x-www-form-urlencoded body.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelo::net {

// Every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) becomes %XX, "/" included; a
// segment that is exactly "." or ".." becomes "%2E" or "%2E%2E".
std::string encode_path_segment(std::string_view text);

// A query name or value: the same set, so "&", "=", "+" and spaces are always encoded.
std::string encode_query_component(std::string_view text);

// "name=value&..." with spaces as "+" and every byte but A-Z a-z 0-9 * - . _ as %XX.
std::string encode_form(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace kelo::net
