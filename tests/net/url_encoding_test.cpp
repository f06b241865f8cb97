/*
 * Checks percent-encoding of URL path segments and query components, and the building of form
 * bodies from name and value pairs.
 */
#include <gtest/gtest.h>

#include "net/url_encoding.h"

namespace kelo::net {
namespace {

TEST(UrlEncoding, PercentEncodesPathSegmentsAndQueryComponents) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // Only letters, digits and -._~ pass through. Every other byte becomes % and two upper-case
    // hex digits, including each byte of a UTF-8 character such as é (C3 A9).
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"k=v&x+y", "k%3Dv%26x%2By"},
        {"100%", "100%25"},
        {"é", "%C3%A9"},
        {std::string_view("\0\x7f", 2), "%00%7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_path_segment(c.text), c.expected) << c.text;
        EXPECT_EQ(encode_query_component(c.text), c.expected) << c.text;
    }
}

TEST(UrlEncoding, DotSegmentsAreEscapedSoNoClientCollapsesThem) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // Only a segment that is exactly . or .. is escaped; longer runs of dots, and dots inside a
    // segment, stay as they are.
    const Case cases[] = {
        {".", "%2E"}, {"..", "%2E%2E"}, {"...", "..."}, {"..a", "..a"}, {"1.20.1", "1.20.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_path_segment(c.text), c.expected) << c.text;
}

TEST(UrlEncoding, EncodesFormBodies) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        std::string_view expected;
    };
    // Form encoding turns spaces into + and escapes a literal + and also ~, unlike the path rules,
    // while * stays. Pairs join with &, and an empty value still gets its =.
    const Case cases[] = {
        {{}, ""},
        {{{"a", "1"}}, "a=1"},
        {{{"grant_type", "device code"}, {"scope", "XboxLive.signin offline_access"}},
         "grant_type=device+code&scope=XboxLive.signin+offline_access"},
        {{{"k", "a+b&c=d~*"}}, "k=a%2Bb%26c%3Dd%7E*"},
        {{{"name", "ñ"}, {"empty", ""}}, "name=%C3%B1&empty="},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_form(c.fields), c.expected);
}

}  // namespace
}  // namespace kelo::net
