/*
 * Tests the checks applied to bridge calls from the web page. The caller must have the launcher's
 * own origin, and the window must show the launcher's page. The command name comes from a single
 * percent-decoded path segment, and the arguments must be a JSON object or empty. origin_of
 * reduces a URL to its scheme, host and port.
 */
#include <gtest/gtest.h>

#include "shell/bridge_request.h"

namespace kelo::shell {
namespace {

struct CallerCase {
    const char* name;
    std::string_view origin;
    std::string_view page;
    bool accepted;
};

TEST(CheckBridgeCaller, AcceptsOnlyTheLaunchersOwnPage) {
    const CallerCase cases[] = {
        {"own page", "kelo://localhost", "kelo://localhost/index.html", true},
        {"own page with query", "kelo://localhost", "kelo://localhost/index.html?x#y", true},
        {"sandboxed frame", "null", "kelo://localhost/index.html", false},
        {"foreign frame", "https://ads.example.org", "kelo://localhost/index.html", false},
        {"no origin", "", "kelo://localhost/index.html", false},
        {"navigated page", "https://evil.example.org", "https://evil.example.org/", false},
        {"own origin, window shows another page", "kelo://localhost", "https://evil.example.org/", false},
        {"look-alike host", "kelo://localhost.evil", "kelo://localhost/index.html", false},
        {"look-alike origin", "kelo://localhost:1", "kelo://localhost/index.html", false},
        {"other scheme", "ipc://localhost", "kelo://localhost/index.html", false},
    };
    for (const auto& c : cases) EXPECT_EQ(check_bridge_caller(c.origin, c.page).ok(), c.accepted) << c.name;
}

struct NameCase {
    std::string_view path;
    const char* expected;  // null: refused
};

TEST(CommandNameFromPath, DecodesPlainNamesAndRefusesTheRest) {
    // An encoded slash is refused rather than read as a second segment. Truncated or non-hex
    // escapes, an encoded NUL, a space and a missing leading slash are refused too.
    const NameCase cases[] = {
        {"/get_launcher_state", "get_launcher_state"},
        {"/plugin%3Awindow%7Cminimize", "plugin:window|minimize"},
        {"/plugin:deep-link|get_current", "plugin:deep-link|get_current"},
        {"/", nullptr},
        {"", nullptr},
        {"get_launcher_state", nullptr},
        {"/a/b", nullptr},
        {"/a%2Fb", nullptr},
        {"/a%2", nullptr},
        {"/a%zz", nullptr},
        {"/a%00", nullptr},
        {"/a b", nullptr},
    };
    for (const auto& c : cases) {
        auto name = command_name_from_path(c.path);
        if (c.expected) {
            ASSERT_TRUE(name) << c.path;
            EXPECT_EQ(*name, c.expected);
        } else {
            EXPECT_FALSE(name) << c.path;
        }
    }
}

TEST(ParseCommandArgs, TakesAnObjectOrNothing) {
    // An empty body means no arguments and becomes an empty object, but whitespace alone is not
    // empty and fails to parse.
    EXPECT_EQ(*parse_command_args(""), Json::object());
    EXPECT_EQ((*parse_command_args(R"({"versionId":"1.20.1"})"))["versionId"], "1.20.1");
    EXPECT_FALSE(parse_command_args("[1]"));
    EXPECT_FALSE(parse_command_args("\"text\""));
    EXPECT_FALSE(parse_command_args("{broken"));
    EXPECT_FALSE(parse_command_args(" \n"));
}

TEST(OriginOf, KeepsSchemeHostAndPort) {
    EXPECT_EQ(origin_of("kelo://localhost/index.html"), "kelo://localhost");
    EXPECT_EQ(origin_of("http://localhost:5173/?a"), "http://localhost:5173");
    // A URL without an authority part gives an empty origin.
    EXPECT_EQ(origin_of("about:blank"), "");
    EXPECT_EQ(origin_of(""), "");
}

}  // namespace
}  // namespace kelo::shell
