/*
 * Turns version strings and loader-service JSON elements into comparable numbers, chosen versions
 * and game versions, with no I/O. version_numbers underlies both compare_versions and
 * highest_version. Each element reader returns a string or nothing, so a caller keeps only the
 * accepted elements. neoforge_minecraft_version maps NeoForge numbering onto game versions.
 */
#include "install/loaders/loader_version_rules.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/json.h"
#include "base/json_access.h"

namespace kelo::install {

std::vector<std::uint64_t> version_numbers(std::string_view version) {
    std::vector<std::uint64_t> numbers;
    std::size_t i = 0;
    while (i < version.size()) {
        // Every non-digit only separates numbers.
        if (version[i] < '0' || version[i] > '9') {
            ++i;
            continue;
        }
        auto start = i;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9') ++i;
        // A run that parse_unsigned_decimal rejects is dropped, so the numbers after it move up
        // one place.
        if (auto number = parse_unsigned_decimal<std::uint64_t>(version.substr(start, i - start)))
            numbers.push_back(*number);
    }
    return numbers;
}

int compare_versions(std::string_view a, std::string_view b) {
    auto left = version_numbers(a);
    auto right = version_numbers(b);
    // The vectors compare element by element: "1.20" is [1,20] and is lower than "1.20.0", which
    // is [1,20,0], while "1.20-rc1" equals "1.20.1".
    if (left < right) return -1;
    return left == right ? 0 : 1;
}

std::optional<std::string> highest_version(const std::vector<std::string>& versions) {
    if (versions.empty()) return std::nullopt;
    const std::string* best = &versions.front();
    for (std::size_t i = 1; i < versions.size(); ++i)
        if (compare_versions(*best, versions[i]) <= 0) best = &versions[i];
    return *best;
}

std::optional<std::string> loader_release_version(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    auto loader = element.find("loader");
    if (loader == element.end()) return std::nullopt;
    const std::string* version = json_text_member(*loader, "version");
    if (!version) return std::nullopt;
    const auto& text = *version;
    // Any occurrence of either substring rejects the version, wherever it appears.
    if (text.find("beta") != std::string::npos || text.find("rc") != std::string::npos) return std::nullopt;
    return text;
}

std::optional<std::string> stable_game_versions(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    auto stable = element.find("stable");
    // `stable` must be the JSON boolean true; a string "true" is rejected.
    if (stable == element.end() || !stable->is_boolean() || !stable->get<bool>()) return std::nullopt;
    const std::string* version = json_text_member(element, "version");
    if (!version) return std::nullopt;
    return *version;
}

std::optional<std::string> latest_promo_version(std::string_view key) {
    constexpr std::string_view suffix = "-latest";
    if (!key.ends_with(suffix)) return std::nullopt;
    return std::string(key.substr(0, key.size() - suffix.size()));
}

std::optional<std::string> neoforge_minecraft_version(std::string_view version) {
    auto base = version.substr(0, version.find('-'));
    // A version that already names its game version, with the text before '-' starting "1.", is
    // returned as that text.
    if (base.size() >= 2 && base.starts_with("1.")) return std::string(base);
    auto first_dot = base.find('.');
    auto major = parse_unsigned_decimal<std::uint64_t>(base.substr(0, first_dot));
    if (!major) return std::nullopt;
    std::uint64_t minor = 0;
    if (first_dot != std::string_view::npos) {
        auto rest = base.substr(first_dot + 1);
        // A minor number that cannot be read counts as 0.
        minor = parse_unsigned_decimal<std::uint64_t>(rest.substr(0, rest.find('.'))).value_or(0);
    }
    if (*major == 47) return std::string("1.20.1");
    if (*major < 20) return std::nullopt;
    // Majors 20 to 24 gain a "1." prefix and later ones do not: "25.2.3" gives "25.2".
    const auto head = *major <= 24 ? "1." + std::to_string(*major) : std::to_string(*major);
    return minor == 0 ? head : head + "." + std::to_string(minor);
}

}  // namespace kelo::install
