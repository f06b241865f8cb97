/*
 * Checks that decode_body_text turns a response body into UTF-8 text using the charset named in a
 * Content-Type value, reading it as UTF-8 when no charset is named. It also checks that
 * declared_charset pulls out that charset name.
 */
#include <gtest/gtest.h>

#include "instances/content/response_text.h"

namespace kelo::instances {
namespace {

TEST(ResponseText, DecodesWithTheDeclaredCharset) {
    struct Case {
        const char* body;
        std::optional<std::string_view> content_type;
        const char* text;
    };
    // The charset parameter is matched in any case and may be quoted, and latin1 and ISO-8859-1
    // give the same result. An unknown charset is read like UTF-8, so the lone byte becomes the
    // three-byte replacement sequence. In Shift_JIS, a cut-off lead byte or an invalid byte is
    // replaced by itself alone, and the text around it is kept.
    const Case cases[] = {
        {"caf\xc3\xa9", std::nullopt, "café"},
        {"caf\xc3\xa9", "application/json", "café"},
        {"caf\xe9", "text/plain; charset=ISO-8859-1", "café"},
        {"caf\xe9", "text/plain;Charset=\"latin1\"", "café"},
        {"caf\xe9", "text/plain; charset=utf-8", "caf\xef\xbf\xbd"},
        {"caf\xe9", "text/plain; charset=no-such-set", "caf\xef\xbf\xbd"},
        {"\x82\xa0", "text/plain; charset=Shift_JIS", "\xe3\x81\x82"},
        {"a\x81", "text/plain; charset=shift_jis", "a\xef\xbf\xbd"},
        {"\xff"
         "b",
         "text/plain; charset=shift_jis",
         "\xef\xbf\xbd"
         "b"},
    };
    // The raw body is streamed into the failure message so that a failing case can be told apart
    // from the others.
    for (const auto& c : cases) EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.body;
    // Only the charset parameter counts, even when it comes after another parameter; quotes are
    // stripped and the name comes back lower-cased.
    EXPECT_EQ(declared_charset("text/html; q=1; charset=\"UTF-8\""), "utf-8");
    EXPECT_EQ(declared_charset("text/html"), std::nullopt);
}

}  // namespace
}  // namespace kelo::instances
