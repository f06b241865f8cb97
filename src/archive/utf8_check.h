// Strict UTF-8 validation: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <string_view>

namespace kelo::archive {

bool is_valid_utf8(std::string_view text);

}  // namespace kelo::archive
