/*
 * Tests reading and writing the instance record. Parsing keeps only text members and treats any
 * other type, or a non-object document, as absent. The game version prefers `inheritsFrom` even
 * when empty. Writing is compact with sorted keys and omits absent members. Reading a folder's
 * `instance.json` yields nothing when the file is missing or unparseable.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "instances/record/instance_info.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

TEST(InstanceInfo, ReadsTextMembersAndTreatsOthersAsAbsent) {
    struct Case {
        std::string_view document;
        InstanceInfo expected;
    };
    // Fields are in the order id, name, inheritsFrom, gameVersion, type, loader, loaderVersion.
    // Unknown members such as "extra" are ignored.
    const Case cases[] = {
        {R"({"id":"a","name":"A","inheritsFrom":"1.20.1","gameVersion":"1.20.1","type":"custom","loader":"fabric","loaderVersion":"0.16.10","extra":[1]})",
         {"a", "A", "1.20.1", "1.20.1", "custom", "fabric", "0.16.10"}},
        {R"({"name":7,"inheritsFrom":null,"gameVersion":"1.19.2","loader":{"x":1}})",
         {std::nullopt, std::nullopt, std::nullopt, "1.19.2", std::nullopt, std::nullopt, std::nullopt}},
        {R"(["a"])", {}},
        {R"("text")", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(instance_info_from_json(Json::parse(c.document)), c.expected) << c.document;
}

TEST(InstanceInfo, TheGameVersionIsInheritsFromElseGameVersion) {
    InstanceInfo info;
    info.gameVersion = "1.19.2";
    EXPECT_EQ(info.game_version(), "1.19.2");
    // An empty but present `inheritsFrom` still wins over `gameVersion`.
    info.inheritsFrom = "";
    EXPECT_EQ(info.game_version(), "");
}

TEST(InstanceInfo, IsWrittenCompactWithSortedKeys) {
    InstanceInfo info{"a", "a", "1.20.1", "1.20.1", "custom", std::nullopt, std::nullopt};
    EXPECT_EQ(instance_info_text(info),
              R"({"gameVersion":"1.20.1","id":"a","inheritsFrom":"1.20.1","name":"a","type":"custom"})");
    info.loader = "fabric";
    // An empty loader version is kept as "", while absent members are left out of the text.
    info.loaderVersion = "";
    EXPECT_EQ(
        instance_info_text(info),
        R"({"gameVersion":"1.20.1","id":"a","inheritsFrom":"1.20.1","loader":"fabric","loaderVersion":"","name":"a","type":"custom"})");
}

TEST(InstanceInfo, ReadsTheFileOfAnInstanceFolder) {
    test::TempDir dir;
    EXPECT_EQ(read_instance_info(dir / "a"), std::nullopt);
    test::write_file(dir / "a" / "instance.json", "{broken");
    EXPECT_EQ(read_instance_info(dir / "a"), std::nullopt);
    test::write_file(dir / "a" / "instance.json", R"({"loader":"quilt"})");
    EXPECT_EQ(read_instance_info(dir / "a")->loader, "quilt");
}

}  // namespace
}  // namespace kelo::instances
