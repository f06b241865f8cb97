/*
 * Reads a game version id into McVersion. It chooses where reading starts, splits the rest at
 * dots, and reads the first three pieces with digit helpers that fall back to defaults.
 */
#include "install/mc_version.h"

#include <optional>
#include <string>
#include <vector>

namespace kelo::install {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Overflow is checked after each digit, so "4294967296" gives nothing and the caller's fallback
// applies.
std::optional<std::uint32_t> to_u32(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Only the leading digits count: "1-pre" gives 1, while "pre1" gives the fallback.
std::uint32_t leading_number(std::string_view part, std::uint32_t fallback) {
    std::size_t n = 0;
    while (n < part.size() && is_digit(part[n])) ++n;
    return to_u32(part.substr(0, n)).value_or(fallback);
}

// All digits of the piece are joined: in "a2.5", the piece "a2" gives a major of 2.
std::uint32_t scattered_digits(std::string_view part, std::uint32_t fallback) {
    std::string digits;
    for (char c : part)
        if (is_digit(c)) digits += c;
    return to_u32(digits).value_or(fallback);
}

bool starts_with_number_and_dot(std::string_view id) {
    std::size_t n = 0;
    while (n < id.size() && is_digit(id[n])) ++n;
    // Digits must be followed by a '.': "26.1.1" qualifies, while "26" does not.
    return n > 0 && n < id.size() && id[n] == '.';
}

}  // namespace

McVersion parse_mc_version(std::string_view id) {
    std::string_view kept = id;
    if (starts_with_number_and_dot(id) && !id.starts_with("1.")) {
        kept = id;
    } else if (auto at = id.find("1."); at != std::string_view::npos) {
        kept = id.substr(at);
    }
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto dot = kept.find('.', start);
        parts.push_back(kept.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    McVersion version;
    // An id without a dot keeps the defaults.
    if (parts.size() < 2) return version;
    version.major = scattered_digits(parts[0], 1);
    version.minor = leading_number(parts[1], 0);
    // The patch is read only when a third piece exists.
    if (parts.size() > 2) version.patch = leading_number(parts[2], 0);
    return version;
}

}  // namespace kelo::install
