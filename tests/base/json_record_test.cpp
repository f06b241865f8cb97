/*
 * Tests reading and writing structs as JSON through JsonRecord: each sample type describes its
 * fields in a describe_json function, and each enum lists its names in json_enum_names. read_json
 * works on text and reports the first problem with line and column, read_json_value works on a
 * value from parse_json and gives the same message without the position, and to_json writes every
 * field in the order described. The sample types cover integers of several widths, floats,
 * booleans, optionals, enums, nested records, lists, maps and raw Json.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace kelo_sample {

// Theme and Side are spelt in JSON by the names their json_enum_names arrays list, upper case for
// one and lower case for the other.
enum class Theme { Light, Dark, Oled, System };

constexpr auto json_enum_names(Theme) {
    using kelo::JsonName;
    return std::array{JsonName{"LIGHT", Theme::Light}, JsonName{"DARK", Theme::Dark}, JsonName{"OLED", Theme::Oled},
                      JsonName{"SYSTEM", Theme::System}};
}

enum class Side { Left, Right };

constexpr auto json_enum_names(Side) {
    return std::array{kelo::JsonName{"left", Side::Left}, kelo::JsonName{"right", Side::Right}};
}

struct Part {
    std::string id;
    std::optional<std::string> alias;
};

// name sets the type name used in messages, as in "expected struct Part".
inline void describe_json(kelo::JsonRecord<Part>& r) {
    r.name("Part").required("id", &Part::id).optional("alias", &Part::alias);
}

struct Sample {
    std::string name;
    std::int32_t count = 7;
    std::uint64_t size = 0;
    std::uint8_t small = 0;
    std::int64_t big = 0;
    std::optional<std::string> note;
    bool flag = true;
    std::vector<std::int32_t> list;
    Theme theme = Theme::Light;
    std::optional<Side> side;
    double ratio = 0.5;
    float scale = 1.0f;
    kelo::Json extra;
    std::optional<Part> part;
    std::vector<Part> parts;
    std::map<std::string, std::string> tags;
};

inline void describe_json(kelo::JsonRecord<Sample>& r) {
    // Absent optional keys take their value from start, a default Sample whose note is "default
    // note"; a key present as null still clears note.
    Sample start;
    start.note = "default note";
    r.name("Sample")
        .defaults(start)
        .required("name", &Sample::name)
        .optional("count", &Sample::count)
        .optional("size", &Sample::size)
        .optional("small", &Sample::small)
        .optional("big", &Sample::big)
        .optional("note", &Sample::note)
        .optional("flag", &Sample::flag)
        .optional("list", &Sample::list)
        .optional("theme", &Sample::theme)
        .optional("side", &Sample::side)
        .optional("ratio", &Sample::ratio)
        .optional("scale", &Sample::scale)
        .optional("extra", &Sample::extra)
        .optional("part", &Sample::part)
        .optional("parts", &Sample::parts)
        .optional("tags", &Sample::tags);
}

}  // namespace kelo_sample

namespace kelo {
namespace {

using kelo_sample::Sample;
using kelo_sample::Theme;

struct FailureCase {
    std::string text;
    std::string from_text;   // message when read from the text
    std::string from_value;  // message when the text is parsed first; empty: same without position
};

TEST(ReadJsonRecord, ReportsTheFirstProblemWhereSerdeJsonDoes) {
    // Scalar errors point at the last byte of the value, "abc" ending at column 25, while a
    // container's error points at the byte before its opening bracket, the colon at column 20
    // before [1]; a missing field points at the closing brace. An enum that is neither a string
    // nor a one-key map fails as "expected value" from text but names the accepted kinds from a
    // parsed value.
    const FailureCase cases[] = {
        {"{\"name\":\"a\",\"count\":\"abc\"}", "invalid type: string \"abc\", expected i32 at line 1 column 25", ""},
        {"{\"name\":\"a\",\"count\":1.5}", "invalid type: floating point `1.5`, expected i32 at line 1 column 23",
         ""},
        {"{\"name\":\"a\",\"count\":1e2}", "invalid type: floating point `100.0`, expected i32 at line 1 column 23",
         ""},
        {"{\"name\":\"a\",\"count\":-0}", "invalid type: floating point `-0.0`, expected i32 at line 1 column 22",
         ""},
        {"{\"name\":\"a\",\"count\":2147483648}",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 30", ""},
        {"{\"name\":\"a\",\"count\":-2147483649}",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 31", ""},
        {"{\"name\":\"a\",\"count\":null}", "invalid type: null, expected i32 at line 1 column 24", ""},
        {"{\"name\":\"a\",\"count\":[1]}", "invalid type: sequence, expected i32 at line 1 column 20", ""},
        {"{\"name\":\"a\",\"size\":-1}", "invalid value: integer `-1`, expected u64 at line 1 column 21", ""},
        {"{\"name\":\"a\",\"small\":256}", "invalid value: integer `256`, expected u8 at line 1 column 23", ""},
        {"{\"name\":\"a\",\"big\":9223372036854775808}",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 37", ""},
        {"{\"name\":null}", "invalid type: null, expected a string at line 1 column 12", ""},
        {"{\"name\":5}", "invalid type: integer `5`, expected a string at line 1 column 9", ""},
        {"{\"name\":\"a\",\"flag\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 20", ""},
        {"{\"name\":\"a\",\"flag\":\"yes\"}", "invalid type: string \"yes\", expected a boolean at line 1 column 24",
         ""},
        {"{\"name\":\"a\",\"list\":{}}", "invalid type: map, expected a sequence at line 1 column 19", ""},
        {"{\"name\":\"a\",\"list\":null}", "invalid type: null, expected a sequence at line 1 column 23", ""},
        {"{\"name\":\"a\",\"list\":[1,\"x\"]}", "invalid type: string \"x\", expected i32 at line 1 column 25", ""},
        {"{\"name\":\"a\",\"tags\":[]}", "invalid type: sequence, expected a map at line 1 column 19", ""},
        {"{\"name\":\"a\",\"tags\":{\"k\":1}}", "invalid type: integer `1`, expected a string at line 1 column 25",
         ""},
        {"{\"name\":\"a\",\"theme\":\"dark\"}",
         "unknown variant `dark`, expected one of `LIGHT`, `DARK`, `OLED`, `SYSTEM` at line 1 column 26", ""},
        {"{\"name\":\"a\",\"side\":\"up\"}", "unknown variant `up`, expected `left` or `right` at line 1 column 23",
         ""},
        {"{\"name\":\"a\",\"theme\":5}", "expected value at line 1 column 21",
         "invalid type: integer `5`, expected string or map"},
        {"{\"name\":\"a\",\"theme\":null}", "expected value at line 1 column 21",
         "invalid type: null, expected string or map"},
        {"{\"name\":\"a\",\"theme\":{\"DARK\":1}}", "invalid type: integer `1`, expected unit at line 1 column 29",
         ""},
        {"{\"name\":\"a\",\"theme\":{\"DARK\":null,\"OLED\":null}}", "expected value at line 1 column 32",
         "invalid value: map, expected map with a single key"},
        {"{\"name\":\"a\",\"theme\":{}}", "expected value at line 1 column 22",
         "invalid value: map, expected map with a single key"},
        {"{}", "missing field `name` at line 1 column 2", ""},
        {"{ \"count\": 1 }", "missing field `name` at line 1 column 14", ""},
        {"{\"name\":\"a\",\"part\":{}}", "missing field `id` at line 1 column 21", ""},
        {"{\"name\":\"a\",\"parts\":[{\"id\":\"x\"},{\"alias\":null}]}", "missing field `id` at line 1 column 46",
         ""},
        {"{\"name\":\"a\",\"part\":{\"id\":1}}", "invalid type: integer `1`, expected a string at line 1 column 26",
         ""},
        {"{\"name\":\"a\",\"name\":\"b\"}", "duplicate field `name` at line 1 column 18", "-"},
        {"{\"name\":\"a\",\"name\" :\"b\"}", "duplicate field `name` at line 1 column 19", "-"},
        {"{\"name\":\"a\",\"name\"}", "duplicate field `name` at line 1 column 19", "-"},
        {"null", "invalid type: null, expected struct Sample at line 1 column 4", ""},
        {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3", ""},
        {"[]", "invalid type: sequence, expected struct Sample at line 1 column 0", ""},
        {"{\"name\":\"a\",\"part\":[]}", "invalid type: sequence, expected struct Part at line 1 column 19", ""},
        {"{\"name\":\"a\"} x", "trailing characters at line 1 column 14", "-"},
        {"{\"name\":\"a\",\"other\":[1,]}", "expected value at line 1 column 24", "-"},
        {"{\"name\":\"a\",\"other\":{\"k\":1,}}", "key must be a string at line 1 column 28", "-"},
        {"{\"name\":\"a\",\"other\":-}", "invalid number at line 1 column 22", "-"},
        {"{\"name\":\"a\",\"other\":1.}", "invalid number at line 1 column 23", "-"},
        {"{\"name\":\"a\",\"other\":\"\t\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 21", "-"},
        {"{\"name\":\"a\",\"other\":[1 2]}", "expected `,` or `]` at line 1 column 24", "-"},
        {"{\"name\":\"a\",\"other\":{\"k\" 1}}", "expected `:` at line 1 column 26", "-"},
        {"{\"name\":\"a\",\"other\":[", "EOF while parsing a list at line 1 column 21", "-"},
        {"{\"name\":\"a\" \"count\":1}", "expected `,` or `}` at line 1 column 13", "-"},
        {"{\"name\":\"a\",\"count\":1", "EOF while parsing an object at line 1 column 21", "-"},
        {"{\n  \"name\": \"a\",\n  \"count\": \"abc\"\n}",
         "invalid type: string \"abc\", expected i32 at line 3 column 16", ""},
        {"{\"\xff\":1}", "invalid unicode code point at line 1 column 4", "-"},
        {"{\"name\":\"\xc3\"}", "invalid unicode code point at line 1 column 11", "-"},
        {"{\"other\":{\"\xff\":\"\xfe\\udc00\"},\"name\":\"a\"}", "", "-"},
        {"{\n}", "missing field `name` at line 2 column 1", ""},
        {"{\"name\":\"\\n\\\"\\u0001\\u00a0é\\u0301\"}", "", ""},
    };
    // Each case runs twice, straight from text and from the result of parse_json, and the two must
    // agree.
    for (const auto& c : cases) {
        auto from_text = read_json<Sample>(c.text);
        if (c.from_text.empty()) {
            EXPECT_TRUE(from_text.ok()) << c.text << ": " << from_text.error();
        } else {
            ASSERT_FALSE(from_text.ok()) << c.text;
            EXPECT_EQ(from_text.error(), c.from_text) << c.text;
        }
        // "-" marks texts parse_json refuses, or whose problem a parsed value no longer carries,
        // as with a repeated key, which parse_json keeps only once.
        if (c.from_value == "-") continue;
        auto parsed = parse_json(c.text);
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        auto from_value = read_json_value<Sample>(*parsed);
        std::string expected = c.from_value;
        if (expected.empty() && !c.from_text.empty())
            expected = c.from_text.substr(0, c.from_text.rfind(" at line "));
        if (expected.empty()) {
            EXPECT_TRUE(from_value.ok()) << c.text << ": " << from_value.error();
        } else {
            ASSERT_FALSE(from_value.ok()) << c.text;
            EXPECT_EQ(from_value.error(), expected) << c.text;
        }
    }
}

TEST(ReadJsonRecord, NamesStringsAsRustDebugDoes) {
    auto result =
        read_json<Sample>("{\"name\":\"a\",\"count\":\"q\\\"\\\\\\n\\t\\u0000\\u001b\\u007f\\u00a0é\\u0301\"}");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().substr(0, result.error().rfind(" at line")),
              "invalid type: string \"q\\\"\\\\\\n\\t\\0\\u{1b}\\u{7f}\\u{a0}é\\u{301}\", expected i32");
}

TEST(ReadJsonRecord, FillsAbsentKeysFromTheDefaultsAndSkipsUnknownOnes) {
    // The unknown key zzz is skipped without checking its strings, so a lone low surrogate and a
    // stray byte inside pass; side takes a one-key map with null as its variant, an integer fills
    // a double, and of two "a" tags the later wins.
    auto result = read_json<Sample>(
        "{\"zzz\":{\"a\":[1,2,{\"b\":null}],\"s\":\"\\udc00\xff\"},\"name\":\"n\",\"count\":-5,"
        "\"note\":null,\"theme\":\"OLED\",\"side\":{\"right\":null},\"ratio\":3,\"scale\":0.25,"
        "\"extra\":{\"k\":[true]},\"part\":{\"id\":\"p\"},\"parts\":[{\"id\":\"q\",\"alias\":\"z\"}],"
        "\"tags\":{\"a\":\"1\",\"a\":\"2\"},\"list\":[1,2,3]}");
    ASSERT_TRUE(result.ok()) << result.error();
    const Sample& s = *result;
    EXPECT_EQ(s.name, "n");
    EXPECT_EQ(s.count, -5);
    EXPECT_EQ(s.size, 0u);
    EXPECT_FALSE(s.note.has_value());
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.theme, Theme::Oled);
    EXPECT_EQ(s.side, kelo_sample::Side::Right);
    EXPECT_EQ(s.ratio, 3.0);
    EXPECT_EQ(s.scale, 0.25f);
    EXPECT_EQ(write_json_compact(s.extra), "{\"k\":[true]}");
    ASSERT_TRUE(s.part.has_value());
    EXPECT_EQ(s.part->id, "p");
    EXPECT_FALSE(s.part->alias.has_value());
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(s.parts[0].alias, "z");
    EXPECT_EQ(s.tags.at("a"), "2");
    EXPECT_EQ(s.list, (std::vector<std::int32_t>{1, 2, 3}));

    // With only name given, count and note come from the defaults set in describe_json.
    auto minimal = read_json<Sample>("{\"name\":\"n\"}");
    ASSERT_TRUE(minimal.ok());
    EXPECT_EQ(minimal->count, 7);
    EXPECT_EQ(minimal->note, "default note");
}

TEST(ReadJsonRecord, SkipsDeeplyNestedUnknownValuesButLimitsKeptOnes) {
    const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    // The unknown key holding 10,000 levels is skipped, not built, so no limit applies.
    EXPECT_TRUE(read_json<Sample>("{\"other\":" + deep + ",\"name\":\"n\"}").ok());

    auto kept = read_json<Sample>("{\"name\":\"n\",\"extra\":" + deep + "}");
    ASSERT_FALSE(kept.ok());
    // Under extra the value is built as Json and the outer object counts as one level: the 20
    // bytes before it plus 127 brackets give column 147.
    EXPECT_EQ(kept.error(), "recursion limit exceeded at line 1 column 147");
}

TEST(ReadJsonRecord, ReadsListsOfRecordsAndPlainValues) {
    // Whitespace around a top-level list of records is accepted.
    auto parts = read_json<std::vector<kelo_sample::Part>>(" [ {\"id\":\"a\"}, {\"id\":\"b\",\"alias\":\"c\"} ] ");
    ASSERT_TRUE(parts.ok()) << parts.error();
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[1].alias, "c");

    auto number = read_json<std::uint32_t>("1.5");
    ASSERT_FALSE(number.ok());
    // As with the record's fields, a float is refused for an integer type.
    EXPECT_EQ(number.error(), "invalid type: floating point `1.5`, expected u32 at line 1 column 3");

    auto text = read_json<std::string>("\"x\" y");
    ASSERT_FALSE(text.ok());
    // Text after a complete value is an error for plain values too.
    EXPECT_EQ(text.error(), "trailing characters at line 1 column 5");

    // null reads as an empty optional, an integer fills a double, and 65535 is accepted at the top
    // of u16.
    EXPECT_EQ(read_json<std::optional<std::int32_t>>("null").value(), std::nullopt);
    EXPECT_EQ(read_json<double>("-12").value(), -12.0);
    EXPECT_EQ(read_json<std::uint16_t>("65535").value(), 65535);
}

TEST(WriteJsonRecord, WritesEveryKeyInDeclaredOrder) {
    kelo_sample::Part part;
    part.id = "a\"b";
    // Absent optionals are written as null rather than left out, and the quote in id is escaped.
    EXPECT_EQ(write_json_compact(to_json(part)), "{\"id\":\"a\\\"b\",\"alias\":null}");

    Sample sample;
    sample.name = "n";
    sample.count = -3;
    sample.theme = Theme::Dark;
    sample.scale = 0.9f;
    sample.parts = {part};
    sample.tags = {{"b", "2"}, {"a", "1"}};
    // Every field appears in declared order with its default where unset; map keys come sorted as
    // std::map holds them, and the float 0.9f is written as 0.9.
    EXPECT_EQ(write_json_compact(to_json(sample)),
              "{\"name\":\"n\",\"count\":-3,\"size\":0,\"small\":0,\"big\":0,\"note\":null,\"flag\":true,"
              "\"list\":[],\"theme\":\"DARK\",\"side\":null,\"ratio\":0.5,\"scale\":0.9,\"extra\":null,"
              "\"part\":null,\"parts\":[{\"id\":\"a\\\"b\",\"alias\":null}],\"tags\":{\"a\":\"1\",\"b\":\"2\"}}");

    // Pretty output reads back to the same values.
    auto back = read_json<Sample>(write_json_pretty(to_json(sample)));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->count, -3);
    EXPECT_EQ(back->theme, Theme::Dark);
    EXPECT_EQ(back->parts[0].id, "a\"b");
}

TEST(JsonEnum, MapsNamesBothWays) {
    EXPECT_EQ(json_enum_name(Theme::System), "SYSTEM");
    EXPECT_EQ(json_enum_value<Theme>("LIGHT"), Theme::Light);
    // Lookups by name are exact, so the lower-case spelling finds nothing.
    EXPECT_EQ(json_enum_value<Theme>("light"), std::nullopt);
}

}  // namespace
}  // namespace kelo
