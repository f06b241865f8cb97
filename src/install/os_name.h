// The operating-system name that library and argument rules compare `os.name` with, and
// the suffix of native classifiers ("natives-linux").
#pragma once

#include <string_view>

namespace kelo::install {

std::string_view current_os_name();

}  // namespace kelo::install
