// The class path of library files that are present, for the game and for installer processors.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"

namespace kelo::install {

// The separator of class-path entries on this system.
inline constexpr std::string_view kClasspathSeparator = ":";

// For each entry (a library object with a text `name`, or a coordinate text) in order: its
// file under `root`/libraries, kept when it exists, is not yet listed and the entry's rules
// allow it. A library object whose `name` is not text, or an unsafe name, fails the list.
Result<std::vector<std::string>> build_classpath(const std::filesystem::path& root, const Json& entries);

std::string join_classpath(const std::vector<std::string>& paths);

}  // namespace kelo::install
