/*
 * Tests the pure helpers behind loader version choice. They extract numeric runs from version
 * strings and compare by those numbers only. They pick the highest version and filter elements of
 * loader and game lists. They read Forge promotion keys and map NeoForge versions to game
 * versions.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "install/loaders/loader_version_rules.h"

namespace kelo::install {
namespace {

// Runs are ASCII digits only, so the superscript bytes split "1²3" into 1 and 3. A run too large
// for uint64 is dropped, while the maximum value itself is kept.
TEST(VersionNumbers, TakesEveryRunOfDigits) {
    struct Case {
        std::string_view text;
        std::vector<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"0.16.10", {0, 16, 10}},
        {"21.4.10-beta", {21, 4, 10}},
        {"0.26.4-beta.5", {0, 26, 4, 5}},
        {"1.20.1-47.1.3", {1, 20, 1, 47, 1, 3}},
        {"..1..2", {1, 2}},
        {"1\xc2\xb2"
         "3",
         {1, 3}},
        {"99999999999999999999.7", {7}},
        {"18446744073709551615", {18446744073709551615ull}},
        {"no digits", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(version_numbers(c.text), c.expected) << c.text;
}

// The number lists are compared element by element, and a proper prefix is lower, so 1.20 <
// 1.20.0. Leading zeros and suffix text do not count.
TEST(CompareVersions, ComparesTheNumbersOnly) {
    struct Case {
        std::string_view a, b;
        int expected;
    };
    const Case cases[] = {
        {"0.16.9", "0.16.10", -1}, {"1.20", "1.20.0", -1},   {"1.0", "1.00", 0},
        {"1.0", "1.0-rc", 0},      {"21.1.77", "21.1.5", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// Ties keep the later element, and an empty list gives nullopt.
TEST(HighestVersion, TheLastOfEqualVersionsWins) {
    struct Case {
        std::vector<std::string> versions;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"0.16.9", "0.16.10", "0.15.11"}, "0.16.10"},
        {{"1.0", "1.00"}, "1.00"},
        {{"21.4.0", "21.4.0-beta"}, "21.4.0-beta"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(highest_version(c.versions), c.expected);
}

// A loader element counts only when loader.version is a string without a - or + suffix. A game
// element counts only when stable is the boolean true.
TEST(ElementFilters, KeepOnlyTheExpectedShapes) {
    struct Case {
        std::string_view element;
        std::optional<std::string> loader;
        std::optional<std::string> game;
    };
    const Case cases[] = {
        {R"({"loader":{"version":"0.16.10"}})", "0.16.10", std::nullopt},
        {R"({"loader":{"version":"0.17.0-beta.1"}})", std::nullopt, std::nullopt},
        {R"({"loader":{"version":"0.15.0+build.source"}})", std::nullopt, std::nullopt},
        {R"({"loader":{"version":7}})", std::nullopt, std::nullopt},
        {R"({"loader":"0.16.10"})", std::nullopt, std::nullopt},
        {R"({"version":"1.21.1","stable":true})", std::nullopt, "1.21.1"},
        {R"({"version":"24w14a","stable":false})", std::nullopt, std::nullopt},
        {R"({"version":"1.21","stable":"true"})", std::nullopt, std::nullopt},
        {R"({"version":"1.21"})", std::nullopt, std::nullopt},
        {R"(["1.21"])", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto element = Json::parse(c.element);
        EXPECT_EQ(loader_release_version(element), c.loader) << c.element;
        EXPECT_EQ(stable_game_versions(element), c.game) << c.element;
    }
}

// A key ending in "-latest" gives the text before it, which may be empty. Any other key gives
// nullopt.
TEST(LatestPromoVersion, TakesTheGameVersionOfLatestKeys) {
    EXPECT_EQ(latest_promo_version("1.20.1-latest"), "1.20.1");
    EXPECT_EQ(latest_promo_version("-latest"), "");
    EXPECT_EQ(latest_promo_version("1.20.1-recommended"), std::nullopt);
}

// A "game-version" form takes its prefix, and 47.x maps to 1.20.1. Majors 20 and 21 map to
// 1.major.minor, with a zero minor dropped and "04" read as 4. Majors 25 and 26 keep their own
// numbers, with a zero minor dropped. A leading + is skipped, and a non-numeric minor is treated
// as absent. Major 19, a lone 1, and non-numeric, overflowing or empty majors give nullopt.
TEST(NeoforgeMinecraftVersion, MapsEveryScheme) {
    struct Case {
        std::string_view neoforge;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"1.20.1-47.1.106", "1.20.1"},
        {"47.1.106", "1.20.1"},
        {"20.4.237", "1.20.4"},
        {"20.2.3-beta", "1.20.2"},
        {"21.0.167", "1.21"},
        {"21.1.77", "1.21.1"},
        {"21.4.0-beta", "1.21.4"},
        {"20.04.1", "1.20.4"},
        {"26.1.0.5", "26.1"},
        {"25.0.1", "25"},
        {"+21.1.3", "1.21.1"},
        {"21", "1.21"},
        {"21.x.1", "1.21"},
        {"19.0.1", std::nullopt},
        {"abc.1", std::nullopt},
        {"+.1", std::nullopt},
        {".1", std::nullopt},
        {"1", std::nullopt},
        {"99999999999999999999.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(neoforge_minecraft_version(c.neoforge), c.expected) << c.neoforge;
}

}  // namespace
}  // namespace kelo::install
