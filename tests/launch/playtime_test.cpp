#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "base/json_writer.h"
#include "launch/playtime.h"
#include "support/temp_dir.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

TEST(FormatPlaytime, Boundaries) {
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0s"},       {59, "59s"},     {60, "1m"},
        {119, "1m"},     {3599, "59m"},   {3600, "1h 0m"},
        {3660, "1h 1m"}, {7200, "2h 0m"}, {kMax, "5124095576030431h 0m"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_playtime(seconds), text) << seconds;
}

TEST(LoadPlaytime, ReadsOnlyExactStores) {
    const std::pair<std::string, PlaytimeStore> cases[] = {
        {R"({"totalSeconds": 90, "versions": {"1.20.1": 90}, "lastPlayed": {"1.20.1": 1700000000}})",
         {90, {{"1.20.1", 90}}, {{"1.20.1", 1700000000}}}},
        {R"( {"extra": true, "totalSeconds": 1, "versions": {}, "lastPlayed": {}} )", {1, {}, {}}},
        {R"({"totalSeconds": 18446744073709551615, "versions": {}, "lastPlayed": {}})", {kMax, {}, {}}},
        {R"({"totalSeconds": 1, "versions": {}})", {}},
        {R"({"totalSeconds": 1, "totalSeconds": 2, "versions": {}, "lastPlayed": {}})", {}},
        {R"({"totalSeconds": -1, "versions": {}, "lastPlayed": {}})", {}},
        {R"({"totalSeconds": 1.0, "versions": {}, "lastPlayed": {}})", {}},
        {R"({"totalSeconds": 1e2, "versions": {}, "lastPlayed": {}})", {}},
        {R"({"totalSeconds": 1, "versions": {"a": "1"}, "lastPlayed": {}})", {}},
        {R"({"totalSeconds": 1, "versions": {}, "lastPlayed": {}} x)", {}},
        {"[]", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        test::TempDir dir;
        test::write_file(dir / "playtime.json", text);
        EXPECT_EQ(load_playtime(dir.path()), expected) << text;
    }
    test::TempDir empty;
    EXPECT_EQ(load_playtime(empty.path()), PlaytimeStore{});
}

TEST(RecordSession, AddsSaturatingAndStampsTheVersion) {
    PlaytimeStore store{kMax - 5, {{"a", kMax - 1}}, {{"a", 1}}};
    record_session(store, "a", 10, 1700000000);
    record_session(store, "b", 7, 1700000001);
    EXPECT_EQ(store, (PlaytimeStore{kMax, {{"a", kMax}, {"b", 7}}, {{"a", 1700000000}, {"b", 1700000001}}}));
}

TEST(SavePlaytime, WritesThePrettyFileAndKeepsAnUnreadableOneAside) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    PlaytimeStore store;
    record_session(store, "1.20.1", 90, 1700000000);
    save_playtime(data, store);
    EXPECT_EQ(test::read_file(data / "playtime.json"),
              "{\n  \"totalSeconds\": 90,\n  \"versions\": {\n    \"1.20.1\": 90\n  },\n  \"lastPlayed\": {\n"
              "    \"1.20.1\": 1700000000\n  }\n}");
    EXPECT_EQ(
        write_json_compact(get_playtime_summary(data)),
        R"({"totalSeconds":90,"formattedTotal":"1m","versions":{"1.20.1":90},"formattedVersions":{"1.20.1":"1m"}})");
    EXPECT_TRUE(test::kept_copies(data / "playtime.json").empty());

    test::write_file(data / "playtime.json", R"({"totalSeconds": 5000, "versions": {"old": 5000}})");
    save_playtime(data, PlaytimeStore{});
    EXPECT_EQ(test::kept_copies(data / "playtime.json"),
              std::vector<std::string>{R"({"totalSeconds": 5000, "versions": {"old": 5000}})"});
    EXPECT_EQ(test::read_file(data / "playtime.json"),
              "{\n  \"totalSeconds\": 0,\n  \"versions\": {},\n  \"lastPlayed\": {}\n}");
    EXPECT_TRUE(test::temporary_files_below(data).empty());
}

TEST(SavePlaytime, TwoDamagesInARowKeepBothCopies) {
    test::TempDir dir;
    test::write_file(dir / "playtime.json", "first damage");
    save_playtime(dir.path(), PlaytimeStore{});
    test::write_file(dir / "playtime.json", "second damage");
    save_playtime(dir.path(), PlaytimeStore{});
    EXPECT_EQ(test::kept_copies(dir / "playtime.json"), (std::vector<std::string>{"first damage", "second damage"}));
}

TEST(GetPlaytimeSummary, AnswersZerosWithoutAFile) {
    test::TempDir dir;
    EXPECT_EQ(write_json_compact(get_playtime_summary(dir.path())),
              R"({"totalSeconds":0,"formattedTotal":"0s","versions":{},"formattedVersions":{}})");
}

}  // namespace
}  // namespace kelo::launch
