// Semantic versions as update endpoints write them ("1.16.0", "v2.0.0-beta.2+build.7") and
// their precedence: numbers first, a pre-release below its release, build data ignored.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kelo::shell::updater {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty: a release

    std::string text() const;
};

// A leading "v" is allowed; anything else outside the grammar fails.
Result<SemanticVersion> parse_semantic_version(std::string_view text);
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace kelo::shell::updater
