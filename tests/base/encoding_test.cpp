/*
 * Tests the byte codecs: base64 encoding and its strict decoding, hex in both directions,
 * percent-decoding, and unsigned decimal parsing with overflow checks. Each decoder's result
 * converts to false on refusal and dereferences to the value on success, so the cases check the
 * first before reading the second.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/decimal.h"
#include "base/hex.h"

namespace kelo {
namespace {

TEST(Base64, RoundTripsTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string_view("\xff\xfe\x00", 3), "//4A"},
    };
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(plain), encoded);
        auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, plain);
    }
}

TEST(Base64, RefusesEverythingButTheCanonicalForm) {
    // Each refused text breaks the canonical form in one way: missing or extra padding, nonzero
    // unused bits in the last character ("Zh==", "Zm9="), whitespace, padding in the middle or at
    // the front, or a character outside the alphabet.
    for (std::string_view bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zg==Zg==", "Zm-v", "=Zm9"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Hex, DecodesEitherCaseAndRefusesOtherText) {
    EXPECT_EQ(*hex_decode("00ffAb"), std::string("\x00\xff\xab", 3));
    EXPECT_EQ(to_hex(std::string_view("\x00\xff\xab", 3)), "00ffab");
    // An odd number of digits fails as well as a non-hex character.
    EXPECT_FALSE(hex_decode("abc"));
    EXPECT_FALSE(hex_decode("zz"));
}

TEST(PercentDecode, UndoesEscapesOfEitherCaseAndKeepsTheRest) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"", ""},
        {"plain+text", "plain+text"},
        {"%7B%22a%22%3a1%7D", R"({"a":1})"},
        {"caf%C3%A9", "caf\xc3\xa9"},
        {"%00", std::string(1, '\0')},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto decoded = percent_decode(text);
        // Folding the result into an optional string lets success and refusal compare against the
        // table in one check; the "plain+text" case shows a plus stays a plus.
        EXPECT_EQ(decoded ? std::optional<std::string>(*decoded) : std::nullopt, expected) << text;
    }
}

TEST(Decimal, ReadsAnOptionalPlusAndDigitsWithoutOverflow) {
    struct DecimalCase {
        const char* text;
        std::optional<std::uint32_t> expected;
    };
    const DecimalCase cases[] = {
        {"0", 0u},
        {"17", 17u},
        {"+8", 8u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {"1.0", std::nullopt},
        {" 1", std::nullopt},
        {"1a", std::nullopt},
    };
    // 4294967295 is the largest uint32 accepted and one more is refused; only a single leading
    // plus is allowed, never a minus, a space or any other character.
    for (const auto& c : cases) EXPECT_EQ(parse_unsigned_decimal<std::uint32_t>(c.text), c.expected) << c.text;
    EXPECT_EQ(parse_unsigned_decimal<std::uint64_t>("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(parse_unsigned_decimal<std::uint64_t>("18446744073709551616"), std::nullopt);
}

}  // namespace
}  // namespace kelo
