// Parts of an absolute URL, as libcurl's URL parser reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::net {

// The path, still percent-encoded ("/files/mod%201.jar"); none when the URL does not parse.
std::optional<std::string> url_raw_path(std::string_view url);

}  // namespace kelo::net
