/*
 * Covers the UTF-8 helpers: strict validation, lossy decoding with one U+FFFD per maximal subpart,
 * and counting or cutting by code point. It also checks append_utf8, which writes U+FFFD for
 * surrogates, a whitespace set of exactly 25 code points, and trimming by that set.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kelo {
namespace {

struct ValidityCase {
    std::string bytes;
    bool valid;
};

TEST(Utf8, ValidatesStrictly) {
    // C0 and C1 leads are always overlong, E0 needs a second byte of at least A0, and ED A0 starts
    // a surrogate. F0 8F is overlong, F4 90 goes past U+10FFFF, and F5 never starts a sequence.
    const ValidityCase cases[] = {
        {"", true},
        {"plain", true},
        {std::string("a\0b", 3), true},
        {"é€😀", true},
        {"\xef\xbf\xbf", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\x80", false},
        {"\xc0\x80", false},
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},
        {"\xed\xa0\x80", false},
        {"\xf0\x8f\xbf\xbf", false},
        {"\xf4\x90\x80\x80", false},
        {"\xf5\x80\x80\x80", false},
        {"\xe2\x82", false},
        {"\xff", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

struct LossyCase {
    std::string bytes;
    std::string text;
};

TEST(Utf8, DecodesLossilyOneReplacementPerMaximalSubpart) {
    const std::string r = "\xef\xbf\xbd";
    // A valid but truncated prefix such as E2 82 is one replacement. Where a byte cannot follow
    // the lead (E0 80, ED A0), each byte becomes its own replacement. The last case keeps the
    // complete emoji and replaces the stray continuation byte.
    const LossyCase cases[] = {
        {"abc", "abc"},
        {"a\xff"
         "b",
         "a" + r + "b"},
        {"\xe2\x82", r},
        {"\xe2\x82z", r + "z"},
        {"\xf0\x9f\x98", r},
        {"\xe0\x80", r + r},
        {"\xc0\x80", r + r},
        {"\xed\xa0\x80", r + r + r},
        {"\xf4\x90\x80\x80", r + r + r + r},
        {"\xf0\x9f\x98\x80\x80", "😀" + r},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
}

TEST(Utf8, CountsAndCutsCodePoints) {
    // Counts and cuts are in code points, not bytes: "aé😀" is 7 bytes but 3 code points. A count
    // past the end returns the whole text.
    EXPECT_EQ(count_code_points("aé😀"), 3u);
    EXPECT_EQ(first_code_points("aé😀b", 2), "aé");
    EXPECT_EQ(first_code_points("aé😀b", 3), "aé😀");
    EXPECT_EQ(first_code_points("ab", 400), "ab");
    EXPECT_EQ(first_code_points("ab", 0), "");
    std::string out;
    append_utf8(out, 0x1F600);
    // 0xD800 is a surrogate, so it is written as U+FFFD.
    append_utf8(out, 0xD800);
    EXPECT_EQ(out, "😀\xef\xbf\xbd");
}

TEST(UnicodeSpace, HoldsTheTwentyFiveWhiteSpaceCodePoints) {
    int count = 0;
    // Scans all 0x110000 code points.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_unicode_whitespace(c) ? 1 : 0;
    EXPECT_EQ(count, 25);
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00a0', U'\u1680', U'\u2000', U'\u200a',
                       U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'}) {
        EXPECT_TRUE(is_unicode_whitespace(c)) << static_cast<unsigned>(c);
    }
    // The zero-width space, U+180E, the BOM and U+001C are not whitespace.
    for (char32_t c : {U'\u200b', U'\u180e', U'\ufeff', U'\u001c', U'a', U'\0'}) {
        EXPECT_FALSE(is_unicode_whitespace(c)) << static_cast<unsigned>(c);
    }
}

struct TrimCase {
    std::string text;
    std::string both, start, end;
};

TEST(UnicodeSpace, TrimsAsRustStrTrim) {
    // A 0xff byte counts as content, not whitespace, so trimming stops at it.
    const TrimCase cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"a", "a", "a", "a"},
        {" \t a b \n", "a b", "a b \n", " \t a b"},
        {"\u3000\u00a0x\u2029\u0085", "x", "x\u2029\u0085", "\u3000\u00a0x"},
        {"\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b"},
        {" \xff ", "\xff", "\xff ", " \xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_unicode(c.text), c.both) << c.text;
        EXPECT_EQ(trim_unicode_start(c.text), c.start) << c.text;
        EXPECT_EQ(trim_unicode_end(c.text), c.end) << c.text;
    }
    EXPECT_FALSE(has_non_whitespace("\u00a0\t\u3000"));
    EXPECT_FALSE(has_non_whitespace(""));
    // A zero-width space counts as content.
    EXPECT_TRUE(has_non_whitespace(" \u200b "));
}

}  // namespace
}  // namespace kelo
