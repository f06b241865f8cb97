// The content type the web view is told for an embedded asset, by file extension.
#pragma once

#include <string_view>

namespace kelo::shell {

std::string_view mime_type_for(std::string_view path);

}  // namespace kelo::shell
