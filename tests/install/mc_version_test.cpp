/*
 * Checks parse_mc_version's major, minor and patch extraction from version identifiers, and the
 * host name reported by current_os_name.
 */
#include <gtest/gtest.h>

#include "install/mc_version.h"
#include "install/os_name.h"

namespace kelo::install {
namespace {

struct VersionCase {
    std::string_view id;
    McVersion expected;
};

// A leading letter is skipped (b1.7.3) and a missing patch becomes 0. With no dotted number the
// result is 1.0.0. An overflowing part falls back, the major to 1 and the others to 0. In loader
// ids the embedded game version is found.
TEST(ParseMcVersion, ReadsTheGameVersionOutOfAnyIdentifier) {
    const VersionCase cases[] = {
        {"1.20.1", {1, 20, 1}},
        {"1.21.1", {1, 21, 1}},
        {"1.8", {1, 8, 0}},
        {"1.20.5-rc1", {1, 20, 5}},
        {"fabric-loader-0.16.10-1.21.1", {1, 21, 1}},
        {"b1.7.3", {1, 7, 3}},
        {"a1.2.6", {1, 2, 6}},
        {"26.1", {26, 1, 0}},
        {"26.1.1", {26, 1, 1}},
        {"24w14a", {1, 0, 0}},
        {"1.21.10", {1, 21, 10}},
        {"1.7.10", {1, 7, 10}},
        {"nodots", {1, 0, 0}},
        {"1.99999999999.3", {1, 0, 3}},
        {"1.2.99999999999", {1, 2, 0}},
        {"x99999999999.2", {1, 2, 0}},
        {"forge-1.12.2-14.23.5.2859", {1, 12, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_mc_version(c.id), c.expected) << c.id;
}

// This test expects to run on Linux.
TEST(CurrentOsName, NamesTheHost) { EXPECT_EQ(current_os_name(), "linux"); }

}  // namespace
}  // namespace kelo::install
