/*
 * Checks the NBT reader and writer and the modified UTF-8 conversion they use for names and
 * strings. A round trip over a compound holding one value of each kind must give back an equal
 * root. A small document is also checked byte for byte. Malformed input, input nested too deep and
 * values the format cannot hold must each come back as a failed result rather than a value, and
 * the depth test also checks the failure text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "instances/game_files/modified_utf8.h"
#include "instances/game_files/nbt.h"
#include "support/result_matchers.h"

namespace kelo::instances {
namespace {

// Views the string's own bytes without copying, so the span is valid only while that string lives;
// each caller passes a string that outlives the read_nbt call.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Builds a root named "root" whose compound holds one member of each value kind, plus an empty
// list and a nested compound, so a single round trip covers every kind these tests build.
NbtRoot every_tag_type() {
    NbtCompound members = {
        {"byte", NbtValue{std::int8_t{-3}}},
        {"short", NbtValue{std::int16_t{-300}}},
        {"int", NbtValue{std::int32_t{70000}}},
        {"long", NbtValue{std::int64_t{-5'000'000'000}}},
        {"float", NbtValue{1.5f}},
        {"double", NbtValue{-2.25}},
        {"bytes", NbtValue{std::vector<std::int8_t>{1, -2, 3}}},
        {"string", NbtValue{std::string("hola")}},
        {"list", NbtValue{NbtList{NbtTag::Short, {NbtValue{std::int16_t{1}}, NbtValue{std::int16_t{2}}}}}},
        {"empty", NbtValue{NbtList{}}},
        {"nested", NbtValue{NbtCompound{{"inner", NbtValue{std::string("x")}}}}},
        {"ints", NbtValue{std::vector<std::int32_t>{-1, 2}}},
        {"longs", NbtValue{std::vector<std::int64_t>{1LL << 40}}},
    };
    return NbtRoot{"root", NbtValue{std::move(members)}};
}

TEST(Nbt, WritesAndReadsBackEveryTagType) {
    const auto root = every_tag_type();
    auto written = write_nbt(root);
    ASSERT_THAT(written, IsOk());
    auto read = read_nbt(bytes_of(*written));
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(*read, root);
}

TEST(Nbt, WritesBigEndianWithLengthPrefixedNames) {
    auto written = write_nbt(NbtRoot{"", NbtValue{NbtCompound{{"i", NbtValue{std::int32_t{0x01020304}}}}}});
    ASSERT_TRUE(written);
    // Twelve bytes: the root's tag byte, a zero two-byte name length, the member's tag, its name
    // length 1 and the name i, then the value 0x01020304 stored as 01 02 03 04 with the most
    // significant byte first, and a closing zero byte.
    EXPECT_EQ(*written, std::string("\x0a\x00\x00\x03\x00\x01i\x01\x02\x03\x04\x00", 12));
}

TEST(Nbt, NamesWithNulAndEmojiUseModifiedUtf8) {
    // The name holds a NUL byte and a four-byte UTF-8 character, the two things that plain UTF-8
    // and modified UTF-8 write differently.
    const std::string name = std::string("a\0b", 3) + "\xF0\x9F\x98\x80";
    auto written = write_nbt(NbtRoot{name, NbtValue{NbtCompound{}}});
    ASSERT_TRUE(written);
    // Modified UTF-8 writes NUL as C0 80 and a character beyond the basic plane as two three-byte
    // surrogate halves, so the 7-byte name grows to 10 bytes: a, C0 80, b, then six bytes.
    const std::string expected_name =
        "a\xC0\x80"
        "b\xED\xA0\xBD\xED\xB8\x80";
    // The two bytes after the tag byte are the name length, 10, counted in encoded bytes and
    // written most significant byte first.
    EXPECT_EQ(written->substr(1, 2), std::string("\x00\x0a", 2));
    EXPECT_EQ(written->substr(3, expected_name.size()), expected_name);
    auto read = read_nbt(bytes_of(*written));
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(read->name, name);
}

struct BadNbtCase {
    std::string_view what;
    std::string bytes;
};

// Cases cover cuts at each level, negative and oversized counts, an unknown tag, trailing bytes
// and broken modified UTF-8 inside a string value.
TEST(Nbt, RefusesMalformedInput) {
    const BadNbtCase cases[] = {
        {"empty input", ""},
        {"end tag as root", std::string("\x00", 1)},
        {"unknown tag", std::string("\x0a\x00\x00\x0d\x00\x01x\x00", 8)},
        {"truncated name", std::string("\x0a\x00\x05"
                                       "ab",
                                       5)},
        {"missing end of compound", std::string("\x0a\x00\x00", 3)},
        {"negative list length", std::string("\x09\x00\x00\x01\xff\xff\xff\xff", 8)},
        {"negative array length", std::string("\x07\x00\x00\xff\xff\xff\xfe", 7)},
        {"list longer than its bytes", std::string("\x09\x00\x00\x01\x00\x00\x00\x05\x01\x02", 10)},
        {"array longer than its bytes", std::string("\x0b\x00\x00\x7f\xff\xff\xff", 7)},
        {"list over the element limit", std::string("\x09\x00\x00\x0a\x06\x00\x00\x00", 8)},
        {"non-empty list of end tags", std::string("\x09\x00\x00\x00\x00\x00\x00\x01", 8)},
        {"trailing bytes", std::string("\x0a\x00\x00\x00\x00", 5)},
        {"lone high surrogate", std::string("\x08\x00\x00\x00\x03\xED\xA0\xBD", 8)},
        {"lone low surrogate", std::string("\x08\x00\x00\x00\x03\xED\xB8\x80", 8)},
        {"four-byte UTF-8", std::string("\x08\x00\x00\x00\x04\xF0\x9F\x98\x80", 9)},
        {"cut multi-byte character", std::string("\x08\x00\x00\x00\x01\xC3", 6)},
    };
    // Each case must come back as a failure; its label is printed with any case that does not.
    for (const auto& c : cases) EXPECT_FALSE(read_nbt(bytes_of(c.bytes))) << c.what;
}

// Builds depth levels of lists, each holding a single list, with the innermost list empty, so the
// reader has to descend depth times before it reaches the end.
std::string nested_lists(int depth) {
    std::string bytes("\x09\x00\x00", 3);
    for (int i = 1; i < depth; ++i) bytes += std::string("\x09\x00\x00\x00\x01", 5);
    bytes += std::string("\x00\x00\x00\x00\x00", 5);
    return bytes;
}

TEST(Nbt, RefusesDeepNesting) {
    EXPECT_TRUE(read_nbt(bytes_of(nested_lists(100))));
    // Ten levels past kNbtMaxDepth must fail with the reader's depth text, while 100 levels still
    // read.
    auto deep = read_nbt(bytes_of(nested_lists(kNbtMaxDepth + 10)));
    ASSERT_THAT(deep, FailsWith("NBT nested too deeply"));
}

TEST(Nbt, WriterRefusesWhatTheFormatCannotHold) {
    // Each value breaks a limit of the format: a 70000-byte name cannot fit a two-byte length, a
    // lone 0xFF byte is not UTF-8, and a list declared as Int holds a byte value.
    EXPECT_FALSE(write_nbt(NbtRoot{std::string(70000, 'a'), NbtValue{NbtCompound{}}}));
    EXPECT_FALSE(write_nbt(NbtRoot{"\xff", NbtValue{NbtCompound{}}}));
    EXPECT_FALSE(write_nbt(NbtRoot{"", NbtValue{NbtList{NbtTag::Int, {NbtValue{std::int8_t{1}}}}}}));
}

TEST(ModifiedUtf8, RoundTripsEveryPlane) {
    const std::string text = std::string("A\0", 2) + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    auto encoded = to_modified_utf8(text);
    ASSERT_TRUE(encoded);
    // The encoded form holds no zero byte, since NUL becomes two bytes, yet decoding must restore
    // the embedded NUL and every multi-byte character.
    EXPECT_EQ(encoded->find('\0'), std::string::npos);
    auto decoded = from_modified_utf8(*encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, text);
}

}  // namespace
}  // namespace kelo::instances
