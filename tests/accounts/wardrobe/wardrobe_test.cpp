#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/accounts_harness.h"
#include "accounts/wardrobe/wardrobe_commands.h"
#include "base/json.h"
#include "base/json_writer.h"
#include "support/result_matchers.h"

namespace kelo::accounts {
namespace {

namespace fs = std::filesystem;

WardrobeSkin wardrobe_skin(std::string id) {
    return {id, "skin " + id, "data:image/png;base64,", false, std::nullopt};
}

std::vector<std::string> skin_ids(const std::vector<WardrobeSkin>& skins) {
    std::vector<std::string> out;
    for (const auto& s : skins) out.push_back(s.id);
    return out;
}

TEST(Wardrobe, KeepsTheThreeNewestSkins) {
    AccountsHarness h;
    std::vector<std::string> added;
    for (int i = 0; i < 4; ++i) {
        auto s = add_skin_to_wardrobe(*h.accounts, {0x89, 'P', 'N', 'G'}, std::string("s").append(std::to_string(i)),
                                      i % 2 == 1, "p");
        ASSERT_THAT(s, IsOk());
        added.push_back(s->id);
    }
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts)), (std::vector<std::string>{added[1], added[2], added[3]}));
    auto last = get_wardrobe(*h.accounts).back();
    EXPECT_EQ(last.name, "s3");
    EXPECT_TRUE(last.slim);
    EXPECT_EQ(last.profileId, "p");
    EXPECT_EQ(last.base64Data, "data:image/png;base64,iVBORw==");
    EXPECT_EQ(last.id.size(), 36u);
}

TEST(Wardrobe, ALongerFileIsCutToItsLastThreeAndWrittenBack) {
    AccountsHarness h;
    ASSERT_TRUE(save_wardrobe(h.wardrobe_path(), {wardrobe_skin("1"), wardrobe_skin("2"), wardrobe_skin("3"),
                                                  wardrobe_skin("4"), wardrobe_skin("5")}));
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts)), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(skin_ids(load_wardrobe(h.wardrobe_path(), 0)), (std::vector<std::string>{"3", "4", "5"}));
    auto added = add_skin_to_wardrobe(*h.accounts, {}, "new", false, "p");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->base64Data, "data:image/png;base64,");
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts)), (std::vector<std::string>{"4", "5", added->id}));
}

TEST(Wardrobe, RemovesTheFirstSkinWithTheIdAndWritesNothingForAnUnknownOne) {
    AccountsHarness h;
    ASSERT_TRUE(save_wardrobe(h.wardrobe_path(), {wardrobe_skin("a"), wardrobe_skin("b"), wardrobe_skin("a")}));
    ASSERT_TRUE(remove_skin_from_wardrobe(*h.accounts, "a"));
    EXPECT_EQ(skin_ids(get_wardrobe(*h.accounts)), (std::vector<std::string>{"b", "a"}));

    const std::string before = test::read_file(h.wardrobe_path());
    test::write_file(h.wardrobe_path(), before + " ");  // any rewrite would drop the space
    ASSERT_TRUE(remove_skin_from_wardrobe(*h.accounts, "unknown"));
    EXPECT_EQ(test::read_file(h.wardrobe_path()), before + " ");
}

TEST(Wardrobe, WritesPrettyJsonWithANullProfileId) {
    AccountsHarness h;
    test::write_file(h.wardrobe_path(), R"([{"id":"a","name":"n","base64Data":"d","slim":true,"extra":1}])");
    ASSERT_EQ(get_wardrobe(*h.accounts).size(), 1u);
    ASSERT_TRUE(h.accounts->wardrobe().update([](auto&) -> Result<bool> { return true; }));
    EXPECT_EQ(test::read_file(h.wardrobe_path()),
              "[\n  {\n    \"id\": \"a\",\n    \"name\": \"n\",\n    \"base64Data\": \"d\",\n    \"slim\": true,\n"
              "    \"profileId\": null\n  }\n]");
    EXPECT_EQ(write_json_compact(serialize_wardrobe_skin(wardrobe_skin("x"))),
              R"({"id":"x","name":"skin x","base64Data":"data:image/png;base64,","slim":false,"profileId":null})");
}

TEST(Wardrobe, AFileThatDoesNotReadIsEmptyAndKeptAside) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"an object", R"({"id":"a"})"},
        {"missing member", R"([{"id":"a","name":"n","slim":true}])"},
        {"duplicate member", R"([{"id":"a","id":"a","name":"n","base64Data":"d","slim":true}])"},
        {"not JSON", "[{"},
    };
    for (const auto& [name, text] : cases) {
        AccountsHarness h;
        test::write_file(h.wardrobe_path(), text);
        EXPECT_TRUE(get_wardrobe(*h.accounts).empty()) << name;
        EXPECT_FALSE(fs::exists(h.wardrobe_path())) << name;
        EXPECT_EQ(test::read_file(h.dir / "wardrobe.json.unreadable-1700000000"), text) << name;
    }
}

}  // namespace
}  // namespace kelo::accounts
