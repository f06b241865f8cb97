/*
 * Tests building launch argument lists. `push_argument_checked` trims input and either keeps it
 * whole or splits it on single spaces, skipping pieces already present. `push_split_arguments`
 * applies that check to each piece. `substitute_placeholders` replaces `${name}` from a map in one
 * pass without expanding replaced text.
 */
#include <gtest/gtest.h>

#include "launch/argument_list.h"
#include "launch/command_line.h"

namespace kelo::launch {
namespace {

// One push: the starting list, the text, whether to keep it whole, and the expected list.
struct PushCase {
    ArgumentList before;
    std::string text;
    bool whole;
    ArgumentList after;
};

TEST(PushArgumentChecked, TrimsSplitsAndSkipsDuplicates) {
    const PushCase cases[] = {
        {{}, "  -Xss1M  ", true, {"-Xss1M"}},
        {{}, "--sun-misc-unsafe-memory-access=allow", true, {}},
        {{}, "--sun-misc-unsafe-memory-access=allow", false, {}},
        {{}, " --sun-misc-unsafe-memory-access ", false, {}},
        {{}, "-a --sun-misc-unsafe-memory-access=allow", false, {"-a", "--sun-misc-unsafe-memory-access=allow"}},
        {{}, "--tweakClass a --tweakClass b", false, {"--tweakClass", "a", "b"}},
        {{"-cp"}, "-cp", true, {"-cp", "-cp"}},
        {{"-cp"}, "-cp", false, {"-cp"}},
        {{}, "a  b", false, {"a", "", "b"}},
        {{""}, "a  b", false, {"", "a", "b"}},
        {{}, "", true, {""}},
        {{}, "x\u3000y", true, {"x\u3000y"}},
    };
    for (const auto& c : cases) {
        ArgumentList list = c.before;
        push_argument_checked(list, c.text, c.whole);
        EXPECT_EQ(list, c.after) << c.text << " whole=" << c.whole;
    }
}

TEST(PushSplitArguments, ChecksEveryPiece) {
    ArgumentList list{"--username"};
    // The leading "--username" is already present and is skipped, while placeholders pass through
    // untouched.
    push_split_arguments(list, "--username ${auth_player_name} --version ${version_name}");
    EXPECT_EQ(list, (ArgumentList{"--username", "${auth_player_name}", "--version", "${version_name}"}));
}

struct SubstituteCase {
    std::string text;
    std::string expected;
};

TEST(SubstitutePlaceholders, OnePassWithoutRescanningValues) {
    const PlaceholderMap values = {
        {"auth_player_name", "${auth_access_token}"}, {"auth_access_token", "secret"}, {"a", "1"}, {"empty", ""}};
    const SubstituteCase cases[] = {
        {"--name=${auth_player_name}", "--name=${auth_access_token}"},
        {"${a}${a}-${a}", "11-1"},
        {"${unknown}", "${unknown}"},
        {"${a", "${a"},
        {"$${a}}", "$1}"},
        {"${x${a}}", "${x1}"},
        {"${empty}", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substitute_placeholders(c.text, values), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace kelo::launch
