/*
 * Tests api_error_text, which puts the HTTP status and the response body into one message, keeping
 * at most 400 characters of the body. The cases show that the count is in UTF-8 characters, not
 * bytes: 400 é are kept whole, and 399 € keep one of the two emoji that follow. An invalid byte or
 * a cut-off sequence becomes the replacement character.
 */
#include <gtest/gtest.h>

#include "net/api_error_text.h"

namespace kelo::net {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(ApiErrorText, NamesTheStatusAndAtMost400CharactersOfTheBody) {
    struct Case {
        std::uint16_t status;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {500, "", "kelo-api respondio 500: "},
        {404, "no such user", "kelo-api respondio 404: no such user"},
        {400, repeat("a", 1000), "kelo-api respondio 400: " + repeat("a", 400)},
        {400, repeat("a", 400), "kelo-api respondio 400: " + repeat("a", 400)},
        {401, repeat("é", 400), "kelo-api respondio 401: " + repeat("é", 400)},
        {401, repeat("é", 401), "kelo-api respondio 401: " + repeat("é", 400)},
        {429, repeat("€", 399) + "😀😀", "kelo-api respondio 429: " + repeat("€", 399) + "😀"},
        {502, "bad \xff byte", "kelo-api respondio 502: bad \xEF\xBF\xBD byte"},
        {503, "cut \xE2\x82", "kelo-api respondio 503: cut \xEF\xBF\xBD"},
        {65535, "x", "kelo-api respondio 65535: x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(api_error_text(c.status, c.body), c.expected) << c.status << " " << c.body.size();
}

}  // namespace
}  // namespace kelo::net
