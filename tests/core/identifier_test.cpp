/*
 * Checks that validate_identifier accepts ordinary names, including a leading dot. It refuses
 * empty names, "." and "..", any "..", either slash, and tab and other control bytes, always with
 * the single text "Invalid identifier".
 */
#include <gtest/gtest.h>

#include "core/identifier.h"

namespace kelo::core {
namespace {

TEST(ValidateIdentifier, RefusesWhatCouldLeaveItsFolder) {
    const std::pair<std::string_view, bool> cases[] = {
        {"1.20.1", true}, {"my pack", true}, {"fabric-loader-1.21.1-0.16.10", true},
        {".a", true},     {"", false},       {".", false},
        {"..", false},    {"a..b", false},   {"a/b", false},
        {"a\\b", false},  {"a\tb", false},   {"x\xc2\x85", false},
        {"\x7f", false},
    };
    for (auto [id, ok] : cases) {
        auto result = validate_identifier(id);
        EXPECT_EQ(result.ok(), ok) << id;
        if (!ok) {
            EXPECT_EQ(result.error(), "Invalid identifier");
        }
    }
}

}  // namespace
}  // namespace kelo::core
