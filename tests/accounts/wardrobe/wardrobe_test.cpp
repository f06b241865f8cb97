/*
 * Tests the skin wardrobe: adding checked PNG bytes, trimming to the newest three, removing by id,
 * reading and writing its JSON file, and setting aside a file that cannot be read. Each test
 * builds its own AccountsHarness, which supplies the accounts object and the wardrobe file's path.
 * Some tests write that file directly with save_wardrobe or write_file and then read it through
 * get_wardrobe. Others change it through add_skin_to_wardrobe, remove_skin_from_wardrobe or
 * wardrobe().update. A failed or empty change is checked by comparing the file's bytes before and
 * after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/accounts_harness.h"
#include "accounts/wardrobe/wardrobe_commands.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/json_writer.h"
#include "support/png_builder.h"
#include "support/result_matchers.h"

namespace kelo::accounts {
namespace {

namespace fs = std::filesystem;

// Builds a skin for seeding a file directly: the name is "skin " plus the id, the data URL has no
// payload, it is not slim and it has no profile id.
WardrobeSkin wardrobe_skin(std::string id) {
    return {id, "skin " + id, "data:image/png;base64,", false, std::nullopt};
}

// Copies the text byte for byte into the byte vector that add_skin_to_wardrobe takes.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A whole valid PNG built once with the helper's default layout and shared by the tests that need
// an accepted skin.
const std::string kSkin = test::png_image();

// Keeps the wardrobe's order, so the tests compare both which skins remain and their sequence.
std::vector<std::string> skin_ids(const std::vector<WardrobeSkin>& skins) {
    std::vector<std::string> out;
    for (const auto& s : skins) out.push_back(s.id);
    return out;
}

// Four adds into a wardrobe that keeps three: the oldest is dropped and the rest stay oldest
// first.
TEST(Wardrobe, KeepsTheThreeNewestSkins) {
    AccountsHarness h;
    std::vector<std::string> added;
    for (int i = 0; i < 4; ++i) {
        // Odd indexes are slim, so s1 and s3 are slim and the last skin checked below must be
        // slim.
        auto s = add_skin_to_wardrobe(*h.accounts, bytes_of(kSkin), std::string("s").append(std::to_string(i)),
                                      i % 2 == 1, "p");
        ASSERT_THAT(s, IsOk());
        added.push_back(s->id);
    }
    // added[0] is the one that drops out.
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts).value()), (std::vector<std::string>{added[1], added[2], added[3]}));
    auto last = get_wardrobe(*h.accounts).value().back();
    EXPECT_EQ(last.name, "s3");
    EXPECT_TRUE(last.slim);
    EXPECT_EQ(last.profileId, "p");
    EXPECT_EQ(last.base64Data, "data:image/png;base64," + base64_encode(kSkin));
    // The id is generated by the add, not taken from the name, and is 36 characters long.
    EXPECT_EQ(last.id.size(), 36u);
}

// Five skins written straight to the file bypass the limit that adds keep.
TEST(Wardrobe, ALongerFileIsCutToItsLastThreeAndWrittenBack) {
    AccountsHarness h;
    ASSERT_TRUE(save_wardrobe(h.wardrobe_path(), {wardrobe_skin("1"), wardrobe_skin("2"), wardrobe_skin("3"),
                                                  wardrobe_skin("4"), wardrobe_skin("5")}));
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts).value()), (std::vector<std::string>{"3", "4", "5"}));
    // Reading the file again after get_wardrobe shows that the trimmed list was written back and
    // not only returned.
    EXPECT_EQ(skin_ids(load_wardrobe(h.wardrobe_path(), 0)), (std::vector<std::string>{"3", "4", "5"}));
    auto added = add_skin_to_wardrobe(*h.accounts, bytes_of(kSkin), "new", false, "p");
    ASSERT_TRUE(added);
    // The new skin pushes out "3", the oldest of the three that were kept.
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts).value()), (std::vector<std::string>{"4", "5", added->id}));
}

// Writes the eight-byte PNG signature, an IHDR built from layout, then the caller's chunks as
// given, then IEND. With empty chunks the image has no IDAT at all.
std::string with_chunk_after_header(const test::PngLayout& layout, const std::string& chunks) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + test::png_chunk("IHDR", test::png_header_data(layout)) + chunks +
           test::png_chunk("IEND", "");
}

TEST(Wardrobe, TakesEveryWholePngOfASkinsSize) {
    // Colour type 3 is a palette image and colour type 4 is grey with alpha under the PNG
    // standard.
    const test::PngLayout palette{.colour = 3};
    const test::PngLayout grey16{.depth = 16, .colour = 4};
    // Splitting these deflated rows at byte 10 across two IDAT chunks checks that the reader joins
    // every IDAT before it inflates.
    const std::string rows = test::png_deflate(test::png_rows({}));
    const std::pair<std::string_view, std::string> cases[] = {
        {"64 × 64 RGBA", test::png_image()},
        {"the older 64 × 32", test::png_image({.height = 32})},
        {"a palette", test::png_image(palette)},
        {"16-bit grey and alpha", test::png_image(grey16)},
        {"interlaced", test::png_image({.interlaced = true})},
        {"rows split over two IDAT chunks, a text chunk before them",
         with_chunk_after_header({}, test::png_chunk("tEXt", std::string("Comment\0x", 9)) +
                                         test::png_chunk("IDAT", rows.substr(0, 10)) +
                                         test::png_chunk("IDAT", rows.substr(10)))},
    };
    for (const auto& [name, bytes] : cases) {
        // A fresh harness per case, so one case's saved skin never trims or shadows another's.
        AccountsHarness h;
        auto added = add_skin_to_wardrobe(*h.accounts, bytes_of(bytes), "skin", false, "p");
        ASSERT_THAT(added, IsOk()) << name;
        // The stored data URL carries the exact bytes given, not a re-encoding of the decoded
        // image.
        EXPECT_EQ(added->base64Data, "data:image/png;base64," + base64_encode(bytes)) << name;
    }
}

TEST(Wardrobe, RefusesWhatIsNoSkinAndLeavesTheWardrobeAsItWas) {
    const std::string not_png = "El archivo no es una imagen PNG válida";
    const std::string whole = test::png_image();
    std::string bad_crc = whole;
    // The signature takes 8 bytes and IHDR's length, type and 13 data bytes take 21 more, so its
    // CRC fills bytes 29 to 32.
    bad_crc[32] = static_cast<char>(bad_crc[32] ^ 1);  // the header's checksum
    std::string bad_filter = test::png_rows({});
    // PNG defines row filters 0 to 4 only, so 5 on the first row cannot be decoded.
    bad_filter[0] = 5;
    struct Refused {
        std::string_view name;
        std::string bytes;
        std::string text;
    };
    // Size errors name both the allowed sizes and the size found; every other refusal shares the
    // single not_png text.
    const Refused refused[] = {
        {"an HTML page named .png", "<!doctype html><html><body>not a skin</body></html>", not_png},
        {"no bytes", "", not_png},
        {"the signature alone", whole.substr(0, 8), not_png},
        {"cut after the header", whole.substr(0, 33), not_png},
        {"cut inside the rows", whole.substr(0, whole.size() - 20), not_png},
        {"a wrong checksum", bad_crc, not_png},
        {"128 × 128", test::png_image({.width = 128, .height = 128}),
         "La skin debe medir 64×64 o 64×32 píxeles, no 128×128"},
        {"64 × 48", test::png_image({.height = 48}), "La skin debe medir 64×64 o 64×32 píxeles, no 64×48"},
        {"fewer rows than the header says",
         with_chunk_after_header({}, test::png_chunk("IDAT", test::png_deflate(test::png_rows({.height = 63})))),
         not_png},
        {"more rows than the header says",
         with_chunk_after_header({.height = 32}, test::png_chunk("IDAT", test::png_deflate(test::png_rows({})))),
         not_png},
        {"a row filter that does not exist",
         with_chunk_after_header({}, test::png_chunk("IDAT", test::png_deflate(bad_filter))), not_png},
        {"a palette image without its palette",
         with_chunk_after_header({.colour = 3},
                                 test::png_chunk("IDAT", test::png_deflate(test::png_rows({.colour = 3})))),
         not_png},
        {"an unknown critical chunk",
         with_chunk_after_header(
             {}, test::png_chunk("ZZZZ", "x") + test::png_chunk("IDAT", test::png_deflate(test::png_rows({})))),
         not_png},
        {"no image data", with_chunk_after_header({}, ""), not_png},
        {"a bit depth the colour type has not", test::png_image({.depth = 4, .colour = 6}), not_png},
    };
    for (const auto& c : refused) {
        AccountsHarness h;
        // Saving a valid skin first gives a file whose bytes a refused add must leave untouched.
        ASSERT_TRUE(add_skin_to_wardrobe(*h.accounts, bytes_of(whole), "kept", false, "p"));
        const std::string before = test::read_file(h.wardrobe_path());
        auto added = add_skin_to_wardrobe(*h.accounts, bytes_of(c.bytes), "index", false, "p");
        EXPECT_THAT(added, FailsWith(c.text)) << c.name;
        EXPECT_EQ(test::read_file(h.wardrobe_path()), before) << c.name;
    }
}

TEST(Wardrobe, RemovesTheFirstSkinWithTheIdAndWritesNothingForAnUnknownOne) {
    AccountsHarness h;
    // The duplicate "a" shows that only the first match is removed, so "b", "a" remains.
    ASSERT_TRUE(save_wardrobe(h.wardrobe_path(), {wardrobe_skin("a"), wardrobe_skin("b"), wardrobe_skin("a")}));
    ASSERT_TRUE(remove_skin_from_wardrobe(*h.accounts, "a"));
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts).value()), (std::vector<std::string>{"b", "a"}));

    const std::string before = test::read_file(h.wardrobe_path());
    test::write_file(h.wardrobe_path(), before + " ");  // any rewrite would drop the space
    // An unknown id still succeeds, and the trailing space still being there proves the file was
    // not rewritten.
    ASSERT_TRUE(remove_skin_from_wardrobe(*h.accounts, "unknown"));
    EXPECT_EQ(test::read_file(h.wardrobe_path()), before + " ");
}

TEST(Wardrobe, WritesPrettyJsonWithANullProfileId) {
    AccountsHarness h;
    // The file has no profileId and carries an extra member; it is still read as one skin.
    test::write_file(h.wardrobe_path(), R"([{"id":"a","name":"n","base64Data":"d","slim":true,"extra":1}])");
    ASSERT_EQ(get_wardrobe(*h.accounts).value().size(), 1u);
    // An update that changes nothing but returns true still writes the file, in two-space indented
    // form. The extra member is gone and profileId is written as null.
    ASSERT_TRUE(h.accounts->wardrobe().update([](auto&) -> Result<bool> { return true; }));
    EXPECT_EQ(test::read_file(h.wardrobe_path()),
              "[\n  {\n    \"id\": \"a\",\n    \"name\": \"n\",\n    \"base64Data\": \"d\",\n    \"slim\": true,\n"
              "    \"profileId\": null\n  }\n]");
    // Compact output keeps the same member order: id, name, base64Data, slim, profileId.
    EXPECT_EQ(write_json_compact(serialize_wardrobe_skin(wardrobe_skin("x"))),
              R"({"id":"x","name":"skin x","base64Data":"data:image/png;base64,","slim":false,"profileId":null})");
}

TEST(Wardrobe, AFileThatDoesNotReadIsEmptyAndKeptAside) {
    // An object instead of an array, a missing base64Data, a repeated id and truncated JSON all
    // make the file unreadable.
    const std::pair<std::string_view, std::string> cases[] = {
        {"an object", R"({"id":"a"})"},
        {"missing member", R"([{"id":"a","name":"n","slim":true}])"},
        {"duplicate member", R"([{"id":"a","id":"a","name":"n","base64Data":"d","slim":true}])"},
        {"not JSON", "[{"},
    };
    for (const auto& [name, text] : cases) {
        AccountsHarness h;
        test::write_file(h.wardrobe_path(), text);
        EXPECT_TRUE(get_wardrobe(*h.accounts).value().empty()) << name;
        // The unreadable file is moved rather than overwritten. Its bytes reappear unchanged under
        // the .unreadable- name beside it.
        EXPECT_FALSE(fs::exists(h.wardrobe_path())) << name;
        EXPECT_EQ(test::read_file(h.dir / "wardrobe.json.unreadable-1700000000"), text) << name;
    }
}

// What is saved always reads back: a list whose file would pass the reader's limit is refused
// and the wardrobe stays as it was.
TEST(Wardrobe, ASaveLargerThanTheReaderTakesIsRefusedAndChangesNothing) {
    AccountsHarness h;
    // One small skin first, so a refused save has an existing file to keep.
    ASSERT_TRUE(h.accounts->wardrobe().update([](std::vector<WardrobeSkin>& skins) -> Result<bool> {
        skins.push_back(wardrobe_skin("a"));
        return true;
    }));
    const std::string before = test::read_file(h.wardrobe_path());
    auto grown = h.accounts->wardrobe().update([](std::vector<WardrobeSkin>& skins) -> Result<bool> {
        WardrobeSkin big = wardrobe_skin("b");
        // The name alone is kWardrobeFileLimit bytes, so the serialized list must pass the limit.
        big.name = std::string(kWardrobeFileLimit, 'n');
        skins.push_back(std::move(big));
        return true;
    });
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error(), "El guardarropa ocuparía más de 16 MiB");
    // Both the file and the list read back still hold only "a", so the refusal happened before
    // anything was written.
    EXPECT_EQ(test::read_file(h.wardrobe_path()), before);
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts).value()), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace kelo::accounts
