/*
 * Checks the JSON writer's text output in three forms, string escaping, and number formatting. The
 * pretty form indents by two spaces and writes empty containers as `[]` or `{}`. The compact form
 * keeps insertion order, while the sorted form orders keys at every depth. Strings escape only
 * quotes, backslashes and control bytes, and invalid UTF-8 becomes U+FFFD. Doubles and floats
 * print their shortest round-trip digits, switching to exponent form outside a fixed range, and
 * NaN or infinity print as null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json.h"
#include "base/json_writer.h"

namespace kelo {
namespace {

// Keys come out in insertion order ("b" before "a"), and an empty array or object stays on its
// key's line.
TEST(WriteJson, WritesThePrettyForm) {
    Json value = Json::object();
    value["b"] = 1;
    value["a"] = Json::array({1, "x"});
    value["empty_list"] = Json::array();
    value["empty_object"] = Json::object();
    value["nested"] = Json::object({{"k", nullptr}});
    EXPECT_EQ(write_json_pretty(value),
              "{\n"
              "  \"b\": 1,\n"
              "  \"a\": [\n"
              "    1,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_object\": {},\n"
              "  \"nested\": {\n"
              "    \"k\": null\n"
              "  }\n"
              "}");
    // An empty container at the top level is also written without a line break.
    EXPECT_EQ(write_json_pretty(Json::array()), "[]");
    EXPECT_EQ(write_json_pretty(Json("x")), "\"x\"");
}

// The sorted form compares keys bytewise at every depth, including objects inside arrays: "B"
// (0x42) < "a" < "b" < "é", whose UTF-8 starts with 0xC3.
TEST(WriteJson, WritesCompactAndSortedForms) {
    Json value = Json::object();
    value["b"] = true;
    value["é"] = 1;
    value["B"] = Json::object({{"z", 1}, {"y", Json::array({Json::object({{"d", 1}, {"c", 2}})})}});
    value["a"] = -1;
    EXPECT_EQ(write_json_compact(value), "{\"b\":true,\"é\":1,\"B\":{\"z\":1,\"y\":[{\"d\":1,\"c\":2}]},\"a\":-1}");
    EXPECT_EQ(write_json_sorted(value), "{\"B\":{\"y\":[{\"c\":2,\"d\":1}],\"z\":1},\"a\":-1,\"b\":true,\"é\":1}");
    // Sorting the keys first and then writing compactly gives the same text as the sorted writer.
    EXPECT_EQ(write_json_compact(with_sorted_keys(value)), write_json_sorted(value));
}

TEST(WriteJson, EscapesStringsAsSerdeJson) {
    // The twelve bytes run from 'q' to 0x7f, and the NUL is appended separately so it is kept.
    const std::string text = std::string("q\"\\/\b\f\n\r\t\x01\x1f\x7f", 12) + std::string(1, '\0') + "é€😀";
    EXPECT_EQ(json_string_literal(text), "\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000é€😀\"");
    // A lone 0xff and the truncated sequence E2 82 each become one U+FFFD.
    EXPECT_EQ(json_string_literal("a\xff"
                                  "b\xe2\x82"),
              "\"a\xef\xbf\xbd"
              "b\xef\xbf\xbd\"");
    // An existing U+FFFD passes through unchanged.
    EXPECT_EQ(json_string_literal("\xef\xbf\xbd"), "\"\xef\xbf\xbd\"");
}

TEST(WriteJson, CountsAStringsWrittenSizeWithoutWritingIt) {
    const std::string texts[] = {
        "",
        "plain",
        std::string("q\"\\/\b\f\n\r\t\x01\x1f\x7f", 12) + std::string(3, '\0') + "é€😀",
    };
    for (const auto& text : texts) {
        // The literal's length minus its two quotes must equal the counted size, including escapes
        // and three NULs.
        EXPECT_EQ(json_string_size(text), json_string_literal(text).size() - 2) << text;
        // Any split adds up: a reader counts an entry chunk by chunk.
        for (std::size_t at = 0; at <= text.size(); ++at)
            EXPECT_EQ(json_string_size(text.substr(0, at)) + json_string_size(text.substr(at)),
                      json_string_size(text));
    }
}

// Pairs a double with the exact text format_f64 must produce.
struct FloatCase {
    double value;
    std::string text;
};

TEST(FormatF64, WritesTheShortestRoundTripInRyuForm) {
    // Fixed notation holds through 1e15 (with ".0") and exponent form starts at 1e16. Below 1,
    // 0.00001 stays fixed and 1e-6 switches. 9007199254740993.0 rounds to 2^53 when parsed, so it
    // prints as ...992.0.
    const FloatCase cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.0, "100.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {1e21, "1e21"},
        {123456789012345680.0, "1.2345678901234568e17"},
        {1234.5678, "1234.5678"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {9007199254740993.0, "9007199254740992.0"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_f64(c.value), c.text) << c.text;
    // A Json number is written with the same formatting.
    EXPECT_EQ(write_json_compact(Json(0.5)), "0.5");
    EXPECT_EQ(write_json_compact(Json(std::nan(""))), "null");
}

struct FloatCase32 {
    float value;
    std::string text;
};

TEST(FormatF32, WritesTheShortestFloatDigits) {
    const FloatCase32 cases[] = {
        {0.9f, "0.9"},   {0.6f + 0.3f, "0.90000004"}, {1.0f, "1.0"},   {1e12f, "1000000000000.0"},
        {1e13f, "1e13"}, {0.000001f, "0.000001"},     {1e-7f, "1e-7"}, {-0.0f, "-0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_f32(c.value), c.text) << c.text;
    // Widening 0.9f to double shows the float's exact value at double precision, while
    // f32_as_written yields a double that prints as the float's short digits.
    EXPECT_EQ(format_f64(static_cast<double>(0.9f)), "0.8999999761581421");
    EXPECT_EQ(format_f64(f32_as_written(0.9f)), "0.9");
    EXPECT_EQ(write_json_compact(Json(f32_as_written(0.6f + 0.3f))), "0.90000004");
}

}  // namespace
}  // namespace kelo
