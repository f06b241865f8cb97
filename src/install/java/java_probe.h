// Asking a Java program about itself: it is started with "-version" and its output read.
// A program is a path, or a bare name ("java") looked up in a search path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::install {

// PATH for a bare program name; none: the launcher's own PATH.
using SearchPath = std::optional<std::string>;

// The major version in the first line carrying `version "...`: "1.8..." gives 8, else the
// number before the first "." (17.0.9 gives 17, 1.7.0_80 gives 1). The text is standard
// error, a line feed, standard output.
std::optional<std::uint32_t> java_major_from_output(std::string_view text);

// The first line carrying `version "`, trimmed; else the first line, trimmed (maybe empty).
std::string java_version_line(std::string_view text);

// The major of the program's "-version" output, whatever its exit code; none when it cannot
// be started or says no version.
std::optional<std::uint32_t> probe_java_major(const std::string& java, const SearchPath& path);

// Its version line; none when it cannot be started or exits with a code other than 0.
std::optional<std::string> probe_java_version(const std::string& java, const SearchPath& path);

}  // namespace kelo::install
