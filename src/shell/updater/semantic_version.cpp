/*
 * Parses semantic-version text into three numbers and pre-release identifiers, prints it back and
 * orders two versions. Parsing peels the text from the right: build data after '+' is validated
 * and dropped, the pre-release is taken after the first remaining '-', and exactly three numeric
 * fields must be left. Ordering compares the numbers, then places a release above its
 * pre-releases, then compares the identifiers pairwise.
 */
#include "shell/updater/semantic_version.h"

#include <algorithm>
#include <charconv>

namespace kelo::shell::updater {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Non-empty ASCII letters, digits and hyphens only, so an empty identifier as in "1.0.0-" or
// "1.0.0-a..b" fails.
bool identifier_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part: digits, no leading zero unless it is "0".
bool parse_number(std::string_view s, std::uint64_t& out) {
    // "0" passes but "01" does not; from_chars fails on a value above 2^64-1, so such a number is
    // refused as well.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Always yields at least one part: "" gives {""} and "a." gives {"a", ""}, and the callers' checks
// then refuse the empty part.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a), b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Comparing by length first is valid because the parser refuses numeric identifiers with
        // leading zeros: "9" is below "10".
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier is below an alphanumeric one; two alphanumeric ones compare by byte, so
    // "Beta" is below "alpha".
    if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::string SemanticVersion::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // Build data is not stored, so "v1.2.3-rc.1+b" prints as "1.2.3-rc.1".
    for (std::size_t i = 0; i < prerelease.size(); ++i) out += (i == 0 ? "-" : ".") + prerelease[i];
    return out;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    const std::string invalid = "Invalid version " + std::string(text);
    std::string_view rest = text;
    if (rest.starts_with('v')) rest.remove_prefix(1);
    // The '+' is handled first so that a hyphen inside build data, as in "1.0.0+build-7", is not
    // taken as the start of a pre-release.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        for (auto part : split(rest.substr(plus + 1), '.'))
            if (!identifier_chars(part)) return fail(invalid);
        rest = rest.substr(0, plus);
    }
    SemanticVersion version;
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto part : split(rest.substr(dash + 1), '.')) {
            // Numeric identifiers with a leading zero are refused, which compare_identifiers
            // relies on.
            if (!identifier_chars(part) || (all_digits(part) && part.size() > 1 && part[0] == '0'))
                return fail(invalid);
            version.prerelease.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }
    const auto numbers = split(rest, '.');
    if (numbers.size() != 3 || !parse_number(numbers[0], version.major) || !parse_number(numbers[1], version.minor) ||
        !parse_number(numbers[2], version.patch))
        return fail(invalid);
    return version;
}

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release is above its own pre-releases: 1.0.0 is above 1.0.0-rc.1.
    if (a.prerelease.empty() != b.prerelease.empty())
        return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c;
    // When one identifier list is a prefix of the other, the longer one is greater: 1.0.0-alpha is
    // below 1.0.0-alpha.1.
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace kelo::shell::updater
