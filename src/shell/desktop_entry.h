// The desktop entry through which the desktop hands the program's URL schemes to it.
#pragma once

#include <string>
#include <vector>

namespace kelo::shell {

inline constexpr const char* desktop_entry_name = "kelo-launcher.desktop";

// `executable` is an absolute path; it is quoted for the Exec line.
std::string render_desktop_entry(const std::string& executable, const std::vector<std::string>& schemes);

}  // namespace kelo::shell
