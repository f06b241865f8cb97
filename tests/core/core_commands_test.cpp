/*
 * Drives the launcher-state and status commands through a headless Backend's `call`, reading
 * replies as ok plus text. A fresh backend answers a fixed compact record. update_launcher_state
 * replaces the whole record, normalises it and saves it, but refuses bodies that fail to decode or
 * whose file would pass kLauncherStateLimit, leaving memory and disk as they were. select_profile
 * stores any id, select_version checks identifiers, and a failed save still keeps the change in
 * memory.
 */
#include <gtest/gtest.h>

#include "base/json_writer.h"
#include "support/headless_backend.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;
using headless::Backend;
using kelo::test::read_file;
using kelo::test::write_file;

// Split into adjacent raw literals that join into one line, with breaks falling mid-word.
// memoryAmount reads 4096 with autoMemory on.
constexpr std::string_view kDefaultsAnswer =
    R"({"scale":1,"language":"ENGLISH","theme":"LIGHT","memoryAmount":4096,"autoMemory":true,"screenWidth":)"
    R"(854,"screenHeight":480,"fullscreen":false,"lockAspectRatio":false,"jvmArguments":"","javaPath":null,)"
    R"("closeAfterLaunch":false,"minimizeOnLaunch":false,"refocusOnGameClose":true,"visualEffects":true,"re)"
    R"(duceMotion":false,"syncTheme":false,"advancedRendering":true,"nativeDecorations":false,"syncFeatures)"
    R"(":false,"showWorldsTab":true,"showFilesTab":true,"showScreenshotsTab":true,"showAllScreenshotsSideba)"
    R"(r":true,"showSkinSelectorSidebar":true,"quickInstances":20,"showPlaySection":true,"showRecentInstanc)"
    R"(es":true,"syncBehavior":false,"showSidebar":true,"compactMode":false,"showPlaytime":true,"hideNameta)"
    R"(g":false,"warnUnknownModpacks":true,"skipNonEssentialWarnings":false,"environmentVariables":"","preL)"
    R"(aunchCommand":"","wrapperCommand":"","postExitCommand":"","syncGameOptions":false,"syncServers":fals)"
    R"(e,"syncResourcePacks":false,"syncCommandHistory":false,"syncHotbars":false,"cacheLimitGb":5,"maxConc)"
    R"(urrentDownloads":10,"maxConcurrentWrites":10,"releaseFilter":true,"moddedFilter":true,"snapshotFilte)"
    R"(r":false,"legacyFilter":false,"selectedProfileId":null,"selectedVersionId":null})";

// Records a failed call but still parses its text.
Json state_answer(Backend& b) {
    auto reply = b.call("get_launcher_state");
    EXPECT_TRUE(reply.ok) << reply.text;
    return Json::parse(reply.text);
}

TEST(GetLauncherState, AnswersTheCompactRecord) {
    Backend b;
    const auto reply = b.call("get_launcher_state");
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, kDefaultsAnswer);
}

TEST(UpdateLauncherState, ReplacesTheWholeRecordNormalisedAndSavesIt) {
    Backend b;
    ASSERT_TRUE(b.call("select_profile", R"({"id":"p"})").ok);
    // The record replaces the previous one, so the selectedProfileId set just before returns to
    // null and "extra" is ignored. With autoMemory on, memoryAmount 100 becomes 4096.
    const auto reply =
        b.call("update_launcher_state", R"({"newState":{"theme":"DARK","memoryAmount":100,"extra":1}})");
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, "null");
    const Json state = state_answer(b);
    EXPECT_EQ(state["theme"], "DARK");
    EXPECT_EQ(state["memoryAmount"], 4096);  // the automatic amount of 8 GiB
    EXPECT_TRUE(state["selectedProfileId"].is_null());
    LauncherState expected;
    expected.theme = Theme::Dark;
    // The saved file matches a default record with only theme changed.
    EXPECT_EQ(read_file(b.data / "launcher_state.json"), launcher_state_file_text(expected));

    // With autoMemory off, the stored 100 is raised to 512.
    ASSERT_TRUE(b.call("update_launcher_state", R"({"newState":{"memoryAmount":100,"autoMemory":false}})").ok);
    EXPECT_EQ(state_answer(b)["memoryAmount"], 512);
}

// A record whose file would pass the settings' read limit is refused whole: the settings in
// memory and on disk stay as they were, and the next start reads them.
TEST(UpdateLauncherState, RefusesARecordWhoseFileWouldPassItsLimit) {
    Backend b;
    ASSERT_TRUE(b.call("update_launcher_state", R"({"newState":{"theme":"DARK"}})").ok);
    const Json before = state_answer(b);
    const std::string file = read_file(b.data / "launcher_state.json");
    // A string as long as the limit alone makes the file too large.
    const std::string huge(kLauncherStateLimit, 'j');
    // Both commands save the same record, so both hit the size check.
    const std::pair<const char*, Json> calls[] = {
        {"update_launcher_state", {{"newState", {{"theme", "DARK"}, {"javaPath", huge}}}}},
        {"select_profile", {{"id", huge}}},
    };
    for (const auto& [command, args] : calls) {
        const auto reply = b.call(command, write_json_compact(args));
        EXPECT_FALSE(reply.ok) << command;
        EXPECT_EQ(reply.text, kLauncherStateTooLarge) << command;
        EXPECT_EQ(state_answer(b), before) << command;
        EXPECT_EQ(read_file(b.data / "launcher_state.json"), file) << command;
    }
    // Sized from the current file with 64 bytes of slack for the record's other text, so the saved
    // file stays under the limit.
    const auto fits = std::string(kLauncherStateLimit - file.size() - 64, 'j');
    ASSERT_TRUE(b.call("update_launcher_state", write_json_compact(Json{{"newState", {{"javaPath", fits}}}})).ok);
    EXPECT_LE(fs::file_size(b.data / "launcher_state.json"), kLauncherStateLimit);
    // The file near the limit must still load, given 8 GiB of memory.
    EXPECT_EQ(load_launcher_state(b.data, [] { return std::optional<std::uint64_t>(8ull << 30); }).javaPath, fits);
}

TEST(UpdateLauncherState, RefusesAnUnreadableRecordAndChangesNothing) {
    Backend b;
    ASSERT_TRUE(b.call("select_version", R"({"id":"1.20.1"})").ok);
    const std::string before = read_file(b.data / "launcher_state.json");
    // Each refusal names the argument and the command, followed by the decoding error.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{}",
         "invalid args `newState` for command `update_launcher_state`: command update_launcher_state missing "
         "required key newState"},
        {R"({"newState":{"language":"spanish"}})",
         "invalid args `newState` for command `update_launcher_state`: unknown variant `spanish`, expected one of "
         "`ENGLISH`, `FRENCH`, `GERMAN`, `TURKISH`, `RUSSIAN`, `CHINESE`, `JAPANESE`, `HINDI`, `SPANISH`, `PORTUGUESE`"},
        {R"({"newState":{"scale":1.5}})",
         "invalid args `newState` for command `update_launcher_state`: invalid type: floating point `1.5`, expected i32"},
        {R"({"newState":{"fullscreen":null}})",
         "invalid args `newState` for command `update_launcher_state`: invalid type: null, expected a boolean"},
        {R"({"newState":null})",
         "invalid args `newState` for command `update_launcher_state`: invalid type: null, expected struct LauncherState"},
    };
    for (const auto& [body, error] : cases) {
        const auto reply = b.call("update_launcher_state", std::string(body));
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, error);
    }
    // After every refusal, the earlier selection remains in memory and on disk.
    EXPECT_EQ(state_answer(b)["selectedVersionId"], "1.20.1");
    EXPECT_EQ(read_file(b.data / "launcher_state.json"), before);
}

TEST(SelectCommands, StoreTheSelectionUncheckedOrThroughTheIdentifierCheck) {
    Backend b;
    ASSERT_TRUE(b.call("select_profile", R"({"id":"no-such-profile"})").ok);
    EXPECT_EQ(state_answer(b)["selectedProfileId"], "no-such-profile");
    ASSERT_TRUE(b.call("select_profile", R"({"id":""})").ok);
    EXPECT_EQ(state_answer(b)["selectedProfileId"], "");

    ASSERT_TRUE(b.call("select_version", R"({"id":"fabric-1.20.1"})").ok);
    // Empty, ".", "..", slashes, backslashes and control characters are each refused.
    for (std::string_view bad : {R"("")", R"("..")", R"("a/b")", R"("a\\b")", R"("a\u0001")", R"(".")"}) {
        const auto reply = b.call("select_version", R"({"id":)" + std::string(bad) + "}");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, "Invalid identifier") << bad;
    }
    EXPECT_EQ(state_answer(b)["selectedVersionId"], "fabric-1.20.1");
    // The file is written in the pretty form, with a space after the colon.
    EXPECT_NE(read_file(b.data / "launcher_state.json").find(R"("selectedVersionId": "fabric-1.20.1")"),
              std::string::npos);

    // A wrong type fails while decoding the arguments, before the identifier check.
    const auto typed = b.call("select_version", R"({"id":5})");
    EXPECT_EQ(typed.text,
              "invalid args `id` for command `select_version`: invalid type: integer `5`, expected a string");
}

TEST(SelectCommands, AFailedSaveIsReportedAndTheChangeStaysInMemory) {
    Backend b;
    // A file where the data folder should be makes the save fail.
    write_file(b.data, "a file where the data folder goes");
    const auto reply = b.call("select_version", R"({"id":"1.20.1"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.ends_with(")")) << reply.text;  // the system's text with its number
    EXPECT_EQ(state_answer(b)["selectedVersionId"], "1.20.1");
}

TEST(StatusCommands, AnswerTheFlagTheStartupTimeAndTheMemory) {
    Backend b;
    EXPECT_EQ(b.call("is_game_running").text, "false");
    // The flag is read from the backend's state on each call.
    b.state.game_running = true;
    EXPECT_EQ(b.call("is_game_running").text, "true");

    // Two calls give the same text, so the startup time is fixed once.
    const auto first = b.call("get_startup_time").text;
    EXPECT_EQ(b.call("get_startup_time").text, first);

    const auto memory = b.call("get_app_memory_usage");
    ASSERT_TRUE(memory.ok);
    EXPECT_GT(std::stoull(memory.text), 0u);
}

TEST(StartupClock, IsZeroWithoutAStartInstant) {
    StartupClock clock(std::nullopt);
    EXPECT_EQ(clock.startup_time_ms(), 0u);
}

}  // namespace
}  // namespace kelo::core
