/*
 * Exercises the semantic version parser, the comparison and the text writer. compare_versions
 * gives a three-way result whose sign is checked against each pair, covering numeric fields
 * compared as numbers, pre-release identifiers, build data and a leading v. The refusal list
 * probes the grammar's edges: missing or extra fields, leading zeros, empty identifiers,
 * surrounding spaces and an overflowing number.
 */
#include <gtest/gtest.h>

#include "shell/updater/semantic_version.h"

namespace kelo::shell::updater {
namespace {

TEST(SemanticVersion, OrdersByNumbersThenPreReleaseIgnoringBuildData) {
    struct Case {
        const char* a;
        const char* b;
        int expected;  // sign of a <=> b
    };
    const Case cases[] = {
        {"1.15.46", "1.15.46", 0},
        {"1.15.47", "1.15.46", 1},
        {"1.16.0", "1.15.99", 1},
        {"2.0.0", "1.99.99", 1},
        {"1.15.10", "1.15.9", 1},  // numbers, not text
        {"1.16.0-beta.1", "1.16.0", -1},
        {"1.16.0-beta.2", "1.16.0-beta.10", -1},
        {"1.16.0-alpha", "1.16.0-alpha.1", -1},
        {"1.16.0-1", "1.16.0-alpha", -1},  // numeric identifiers rank below others
        {"1.16.0+build.5", "1.16.0", 0},
        {"v1.16.0", "1.16.0", 0},
    };
    for (const auto& c : cases) {
        auto a = parse_semantic_version(c.a);
        auto b = parse_semantic_version(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        const auto order = compare_versions(*a, *b);
        // Only the sign is compared, so any negative or positive magnitude from compare_versions
        // passes.
        const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
        EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
    }
}

TEST(SemanticVersion, RefusesTextsOutsideTheGrammar) {
    // The last entry has twenty digits, beyond what a 64-bit field can hold, so it must be refused
    // rather than wrap.
    for (const char* text : {"", "1.15", "1.15.46.1", "01.15.46", "1.15.x", "1.15.46-", "1.15.46-beta..1",
                             "1.15.46-01", " 1.15.46", "1.15.46 ", "1.15.46+", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_semantic_version(text)) << '"' << text << '"';
}

TEST(SemanticVersion, WritesItsText) {
    auto version = parse_semantic_version("v1.16.0-beta.2+abc");
    ASSERT_TRUE(version);
    // Written text drops the leading v and the +abc build data but keeps the pre-release part.
    EXPECT_EQ(version->text(), "1.16.0-beta.2");
}

}  // namespace
}  // namespace kelo::shell::updater
