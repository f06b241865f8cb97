/*
 * Checks library_rules_allow on a Linux host. An entry with no rules field, or one that is not an
 * object, is allowed. An empty or non-array rules field disallows. Each matching rule sets the
 * verdict, so a later one overrides an earlier one. The os name must equal "linux" exactly, with
 * case counting. An os with only an arch still matches. Unknown actions and rules that are not
 * objects are ignored.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "install/libraries/library_rules.h"

namespace kelo::install {
namespace {

// Pairs a raw JSON entry with the verdict expected on this host.
struct RulesCase {
    const char* entry;
    bool allowed;
};

TEST(LibraryRulesAllow, WalksTheRulesForThisSystem) {
    const RulesCase cases[] = {
        {R"({"name":"a:b:c"})", true},
        {R"("a:b:c")", true},
        {R"({"rules":[]})", false},
        {R"({"rules":[{"action":"allow"}]})", true},
        {R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"linux"}}]})", false},
        {R"({"rules":[{"action":"allow","os":{"name":"osx"}}]})", false},
        {R"({"rules":[{"action":"disallow","os":{"name":"osx"}}]})", false},
        {R"({"rules":[{"action":"allow","os":{"name":"linux"}},{"action":"disallow"}]})", false},
        {R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}]})", true},
        {R"({"rules":[{"action":"allow","os":{"name":"linux"}}]})", true},
        {R"({"rules":[{"action":"allow","os":{"name":"Linux"}}]})", false},
        {R"({"rules":[{"action":"allow","os":{"name":"windows"}}]})", false},
        {R"({"rules":[{"action":"allow","os":{"arch":"x86"}}]})", true},
        {R"({"rules":[{"action":"allow"},{"action":"other"}]})", true},
        {R"({"rules":"allow"})", false},
        {R"({"rules":[7,{"action":"allow"}]})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(library_rules_allow(Json::parse(c.entry)), c.allowed) << c.entry;
}

}  // namespace
}  // namespace kelo::install
