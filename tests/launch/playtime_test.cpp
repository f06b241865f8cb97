/*
 * Tests the playtime record kept as playtime.json in a data folder. format_playtime turns seconds
 * into text, and load_playtime needs all three fields, unique keys and non-negative integer
 * values; it ignores unknown keys and reads anything else as an empty store. record_session adds a
 * session with saturating sums, and save_playtime writes pretty JSON after setting an unreadable
 * file aside. PlayRecord does the load, add and save for one ended session; the tests check that
 * it keeps the file within kPlaytimeLimit by dropping the versions played longest ago, and that
 * two processes recording at once lose no second.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/json_writer.h"
#include "launch/playtime.h"
#include "launch/quit_gate.h"
#include "runtime/clock.h"
#include "support/temp_dir.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;
// The largest uint64_t, 18446744073709551615; it is used both to check saturation and as the
// biggest total the loader accepts.
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

TEST(FormatPlaytime, Boundaries) {
    // Minutes are truncated, not rounded: 119 s gives 1m. From 3600 on the seconds are dropped;
    // kMax is 5124095576030431 hours plus 15 seconds, so it prints 0m.
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0s"},       {59, "59s"},     {60, "1m"},
        {119, "1m"},     {3599, "59m"},   {3600, "1h 0m"},
        {3660, "1h 1m"}, {7200, "2h 0m"}, {kMax, "5124095576030431h 0m"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_playtime(seconds), text) << seconds;
}

TEST(LoadPlaytime, ReadsOnlyExactStores) {
    // Each text is written as playtime.json in a fresh folder. Surrounding whitespace and unknown
    // keys are accepted; a missing lastPlayed, a repeated key, a negative, fractional or exponent
    // number, a string where a count belongs, trailing text, an array or an empty file all load as
    // the empty PlaytimeStore.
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
    // With no file at all the result is the same empty store.
    test::TempDir empty;
    EXPECT_EQ(load_playtime(empty.path()), PlaytimeStore{});
}

TEST(RecordSession, AddsSaturatingAndStampsTheVersion) {
    // Saturation: kMax - 5 plus 10 stays at kMax for the total, and version a's kMax - 1 plus 10
    // stays at kMax; b is new and starts at 7. Each call overwrites that version's lastPlayed with
    // its own timestamp.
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
    // The file is indented by two spaces, with empty maps written as {} and no trailing newline.
    EXPECT_EQ(test::read_file(data / "playtime.json"),
              "{\n  \"totalSeconds\": 90,\n  \"versions\": {\n    \"1.20.1\": 90\n  },\n  \"lastPlayed\": {\n"
              "    \"1.20.1\": 1700000000\n  }\n}");
    // The summary adds a formatted form of the total and of each version, 90 s becoming 1m, and
    // leaves lastPlayed out.
    EXPECT_EQ(
        write_json_compact(get_playtime_summary(data)),
        R"({"totalSeconds":90,"formattedTotal":"1m","versions":{"1.20.1":90},"formattedVersions":{"1.20.1":"1m"}})");
    // A readable file being replaced is not kept aside.
    EXPECT_TRUE(test::kept_copies(data / "playtime.json").empty());

    // This text lacks lastPlayed, so it does not load; saving over it keeps its exact contents as
    // a copy before the empty store is written.
    test::write_file(data / "playtime.json", R"({"totalSeconds": 5000, "versions": {"old": 5000}})");
    save_playtime(data, PlaytimeStore{});
    EXPECT_EQ(test::kept_copies(data / "playtime.json"),
              std::vector<std::string>{R"({"totalSeconds": 5000, "versions": {"old": 5000}})"});
    EXPECT_EQ(test::read_file(data / "playtime.json"),
              "{\n  \"totalSeconds\": 0,\n  \"versions\": {},\n  \"lastPlayed\": {}\n}");
    // The write leaves no temporary file anywhere below the data folder.
    EXPECT_TRUE(test::temporary_files_below(data).empty());
}

TEST(SavePlaytime, TwoDamagesInARowKeepBothCopies) {
    test::TempDir dir;
    test::write_file(dir / "playtime.json", "first damage");
    save_playtime(dir.path(), PlaytimeStore{});
    test::write_file(dir / "playtime.json", "second damage");
    save_playtime(dir.path(), PlaytimeStore{});
    // Each unreadable file is set aside on its own, so the second save does not replace the first
    // copy; the copies come back in the order they were made.
    EXPECT_EQ(test::kept_copies(dir / "playtime.json"), (std::vector<std::string>{"first damage", "second damage"}));
}

// A record of 46,000 versions, the first played longest ago, written compact as another
// writer may have left it: within the limit so, past it once pretty-printed.
PlaytimeStore compact_record_near_the_limit(const fs::path& path) {
    PlaytimeStore store;
    for (int i = 0; i < 46000; ++i) {
        const std::string id = "version-with-a-long-name-" + std::to_string(i);
        store.totalSeconds += 3600;
        store.versions[id] = 3600;
        // lastPlayed grows with i, so version 0 is the oldest and version 45999 the newest; the
        // total comes to 46000 × 3600 = 165600000 seconds.
        store.lastPlayed[id] = 1600000000 + static_cast<std::uint64_t>(i);
    }
    const std::string compact = write_json_compact(to_json(store));
    // Both checks guard the fixture: the record must fit when compact but not when pretty, or the
    // test below would not exercise trimming.
    EXPECT_LE(compact.size(), kPlaytimeLimit);
    EXPECT_GT(write_json_pretty(to_json(store)).size(), kPlaytimeLimit);
    test::write_file(path, compact);
    return store;
}

// A session recorded over a record near its limit: the file stays within the limit, the next
// start reads it, the total keeps every second, and only the versions played longest ago go.
TEST(PlayRecord, ASessionOverARecordNearItsLimitKeepsTheFileReadableAndTheTotalWhole) {
    test::TempDir dir;
    const PlaytimeStore before = compact_record_near_the_limit(dir / "playtime.json");
    ASSERT_LE(fs::file_size(dir / "playtime.json"), kPlaytimeLimit);
    const runtime::SteadyClock clock;
    // One 90-second session on version 1.20.1 is loaded, added and saved in this single call.
    PlayRecord(dir.path(), "1.20.1", clock).record(std::chrono::seconds(90));

    EXPECT_LE(fs::file_size(dir / "playtime.json"), kPlaytimeLimit);
    const PlaytimeStore after = load_playtime(dir.path());
    EXPECT_EQ(after.totalSeconds, before.totalSeconds + 90);
    EXPECT_EQ(after.versions.at("1.20.1"), 90u);
    EXPECT_EQ(after.lastPlayed.count("1.20.1"), 1u);
    // After 1.20.1 is added, a count below before + 1 means at least one old version was dropped
    // to fit.
    ASSERT_LT(after.versions.size(), before.versions.size() + 1);
    // Those kept are unchanged, and every one given up was played before every one kept.
    std::uint64_t latest_given_up = 0, earliest_kept = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [id, seconds] : before.versions) {
        if (after.versions.contains(id)) {
            EXPECT_EQ(after.versions.at(id), seconds) << id;
            EXPECT_EQ(after.lastPlayed.at(id), before.lastPlayed.at(id)) << id;
            earliest_kept = std::min(earliest_kept, before.lastPlayed.at(id));
        } else {
            EXPECT_FALSE(after.lastPlayed.contains(id)) << id;
            latest_given_up = std::max(latest_given_up, before.lastPlayed.at(id));
        }
    }
    // The dropped and kept versions split by lastPlayed: the newest dropped time is below the
    // oldest kept time.
    EXPECT_LT(latest_given_up, earliest_kept);
    // The compact file loaded fine, so trimming it sets no copy aside.
    EXPECT_TRUE(test::kept_copies(dir / "playtime.json").empty());
}

TEST(PlaytimeFileText, GivesUpNothingWithinTheLimitAndNeverTheVersionKept) {
    const PlaytimeStore small{90, {{"a", 60}, {"b", 30}}, {{"a", 2}, {"b", 1}}};
    // Within the limit the text equals the plain pretty JSON, with nothing dropped.
    EXPECT_EQ(playtime_file_text(small, "a"), write_json_pretty(to_json(small)));
    // One version alone past the limit cannot be made to fit.
    const std::string huge(kPlaytimeLimit, 'x');
    EXPECT_EQ(playtime_file_text(PlaytimeStore{1, {{huge, 1}}, {{huge, 1}}}, huge), std::nullopt);
    // The huge version is dropped while b, the one to keep, stays; totalSeconds remains 2 though
    // only b's 1 second is left in versions.
    const auto without = playtime_file_text(PlaytimeStore{2, {{huge, 1}, {"b", 1}}, {{huge, 1}, {"b", 2}}}, "b");
    ASSERT_TRUE(without);
    EXPECT_EQ(*without, write_json_pretty(to_json(PlaytimeStore{2, {{"b", 1}}, {{"b", 2}}})));
}

// Two launchers on one data folder ending sessions at the same moments: every second counts.
TEST(PlayRecord, TwoProcessesRecordingAtOnceLoseNoSecond) {
    test::TempDir dir;
    constexpr int kSessions = 150;
    int start[2];
    // The pipe is a start signal: each child blocks in read until the parent has closed both ends,
    // and read returning 0 (end of file) is the go.
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* version : {"first", "second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            char go;
            // A byte or a read error means the start signal went wrong, so the child exits with 2,
            // which the parent's status check reports.
            if (::read(start[0], &go, 1) != 0) ::_exit(2);
            const runtime::SteadyClock clock;
            for (int i = 0; i < kSessions; ++i)
                PlayRecord(dir.path(), version, clock).record(std::chrono::seconds(1));
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // both start now
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const PlaytimeStore store = load_playtime(dir.path());
    // 300 seconds in all and 150 per version: neither process's updates were lost to the other's.
    EXPECT_EQ(store.totalSeconds, 2u * kSessions);
    EXPECT_EQ(store.versions, (std::map<std::string, std::uint64_t>{{"first", kSessions}, {"second", kSessions}}));
}

TEST(GetPlaytimeSummary, AnswersZerosWithoutAFile) {
    test::TempDir dir;
    // With no file the summary still has all four keys, with the total formatted as 0s.
    EXPECT_EQ(write_json_compact(get_playtime_summary(dir.path())),
              R"({"totalSeconds":0,"formattedTotal":"0s","versions":{},"formattedVersions":{}})");
}

}  // namespace
}  // namespace kelo::launch
