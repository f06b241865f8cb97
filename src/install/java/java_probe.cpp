/*
 * Starts a Java program with -version, joins its two output streams into one text, and reads the
 * first line that carries the version marker. The major and the version line come from pure
 * functions over that text, so they can be checked without starting a program. probe_java_major
 * accepts any exit code, while probe_java_version requires 0.
 */
#include "install/java/java_probe.h"

#include <vector>

#include "base/decimal.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "platform/run_command.h"

namespace kelo::install {
namespace {

constexpr std::string_view kVersionMarker = "version \"";

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        // Empty text gives no lines, and a trailing line feed adds no empty last line: "a\nb\n"
        // gives two lines.
        if (start == text.size()) break;
        auto end = text.find('\n', start);
        auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Lines ending in CRLF lose the carriage return, so trimming and marker search see the
        // same text either way.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// Standard error, a line feed, standard output; none when the program cannot be started.
struct ProbeOutput {
    int exit_code = 0;
    std::string text;
};

std::optional<ProbeOutput> run_version_probe(const std::string& java, const SearchPath& path) {
    platform::Command command;
    command.program = java;
    command.args = {"-version"};
    // PATH is set only when the search carries one.
    if (path) command.set_env("PATH", *path);
    auto output = platform::run_and_capture(std::move(command));
    if (!output) return std::nullopt;
    return ProbeOutput{output->exit_code,
                       utf8_lossy(output->standard_error) + "\n" + utf8_lossy(output->standard_output)};
}

}  // namespace

std::optional<std::uint32_t> java_major_from_output(std::string_view text) {
    for (auto line : lines_of(text)) {
        auto at = line.find(kVersionMarker);
        if (at == std::string_view::npos) continue;
        auto rest = line.substr(at + kVersionMarker.size());
        auto close = rest.find('"');
        if (close == std::string_view::npos) continue;
        auto version = rest.substr(0, close);
        // "1.8.0_392" is matched here before the general rule, which would otherwise read the "1"
        // before the first dot.
        if (version.size() >= 3 && version.starts_with("1.8")) return 8;
        // "17.0.9" gives "17", and a version without a dot such as "21" parses whole. A
        // non-numeric major lets the search continue with later lines.
        if (auto major = parse_unsigned_decimal<std::uint32_t>(version.substr(0, version.find('.')))) return major;
    }
    return std::nullopt;
}

std::string java_version_line(std::string_view text) {
    auto lines = lines_of(text);
    for (auto line : lines)
        if (line.find(kVersionMarker) != std::string_view::npos) return std::string(trim_unicode(line));
    // With no marker line, the first line stands in, for example an error message; empty text
    // gives an empty string.
    return lines.empty() ? std::string() : std::string(trim_unicode(lines.front()));
}

std::optional<std::uint32_t> probe_java_major(const std::string& java, const SearchPath& path) {
    auto output = run_version_probe(java, path);
    if (!output) return std::nullopt;
    return java_major_from_output(output->text);
}

std::optional<std::string> probe_java_version(const std::string& java, const SearchPath& path) {
    auto output = run_version_probe(java, path);
    if (!output || output->exit_code != 0) return std::nullopt;
    return java_version_line(output->text);
}

}  // namespace kelo::install
