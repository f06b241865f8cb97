/*
 * Tests parse_json: the exact message with line and column it gives for broken text, its limit of
 * 127 nested containers, and how the numbers, strings and objects it reads are written back by
 * write_json_compact. It also checks which number kind each literal keeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"

namespace kelo {
namespace {

struct SyntaxCase {
    std::string text;
    std::string error;
};

TEST(ParseJson, RefusesBrokenTextWithTheReaderMessageAndPosition) {
    const SyntaxCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"trux", "expected ident at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[,1]", "expected value at line 1 column 2"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[\n", "EOF while parsing a list at line 2 column 0"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"a\\", "EOF while parsing a string at line 1 column 3"},
        {"\"\t\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xed\xa0\x80\" ", "invalid unicode code point at line 1 column 5"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.a", "invalid number at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1.5e+", "EOF while parsing a value at line 1 column 5"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"1e9999999999", "number out of range at line 1 column 12"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{\"a\":1}x", "trailing characters at line 1 column 8"},
        {"\n\n  x", "expected value at line 3 column 3"},
        {"[1,\n 2,\n ]", "trailing comma at line 3 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"'a'", "expected value at line 1 column 1"},
    };
    // In the surrogate cases a high escape must be followed directly by a low one; any other
    // follower, and a low one standing alone, fails.
    for (const auto& c : cases) {
        auto result = parse_json(c.text);
        // Each case must fail with exactly its text, position included.
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error(), c.error) << c.text;
    }
}

TEST(ParseJson, LimitsNestingTo127Containers) {
    // 127 nested arrays parse; the 128th opening bracket, at column 128, passes the limit.
    const std::string fine = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse_json(fine).ok());

    const std::string deep = std::string(128, '[') + std::string(128, ']');
    auto result = parse_json(deep);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "recursion limit exceeded at line 1 column 128");

    std::string objects;
    // Each "{\"a\":" is five bytes, so 127 of them end at column 635 and the 128th brace sits at
    // column 636; the text need not be closed to fail.
    for (int i = 0; i < 200; ++i) objects += "{\"a\":";
    auto nested = parse_json(objects);
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error(), "recursion limit exceeded at line 1 column 636");
}

TEST(ParseJson, HostileNestingFailsWithoutExhaustingTheStack) {
    // A million unclosed brackets fail at the same column as 128 do, so parsing stops at the limit
    // instead of descending further.
    auto result = parse_json(std::string(1'000'000, '['));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "recursion limit exceeded at line 1 column 128");
}

struct ValueCase {
    std::string text;
    std::string compact;
};

TEST(ParseJson, ReadsValuesAndWritesThemBack) {
    // Integers past the uint64 maximum or below the int64 minimum become doubles; an exponent or
    // fraction makes a float even when whole, underflow gives a signed zero, -0 is a float, and a
    // repeated key keeps its first position with its last value.
    const ValueCase cases[] = {
        {" null ", "null"},
        {"true", "true"},
        {"[false, 0, -0, 1.0, -12, 18446744073709551615, 18446744073709551616]",
         "[false,0,-0.0,1.0,-12,18446744073709551615,1.8446744073709552e19]"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775809", "-9.223372036854776e18"},
        {"[1e-400, -1e-400, 0e999999999999, 1e-9999999999999]", "[0.0,-0.0,0.0,0.0]"},
        {"[0.1, 2.5e3, 1E2, 1.5e-7]", "[0.1,2500.0,100.0,1.5e-7]"},
        {"\"\\u00e9\\ud83d\\ude00\\/\\b\"", "\"é😀/\\b\""},
        {"{\"b\":1,\"a\":2,\"b\":3}", "{\"b\":3,\"a\":2}"},
        {"{ }", "{}"},
        {"[ ]", "[]"},
        {"\"nul\\u0000l\"", "\"nul\\u0000l\""},
    };
    for (const auto& c : cases) {
        auto result = parse_json(c.text);
        ASSERT_TRUE(result.ok()) << c.text << ": " << result.error();
        EXPECT_EQ(write_json_compact(*result), c.compact) << c.text;
    }
}

TEST(ParseJson, KeepsIntegerKinds) {
    // Non-negative integers read as unsigned, negative ones as signed, and a decimal point keeps a
    // float.
    auto result = parse_json("[5, -5, 5.0]");
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE((*result)[0].is_number_unsigned());
    EXPECT_TRUE((*result)[1].is_number_integer() && !(*result)[1].is_number_unsigned());
    EXPECT_TRUE((*result)[2].is_number_float());
}

}  // namespace
}  // namespace kelo
