/*
 * Tests the `delete_instance` and `open_version_folder` commands through a headless backend's
 * command table. Deleting removes an instance's three folders and clears the saved selection only
 * when it named that id. It is refused while that id's game runs and reports a removal failure
 * after attempting the others. Opening creates the instance folder first and then hands its path
 * to the recording opener. Both commands reject path-like ids before touching anything.
 */
#include <gtest/gtest.h>

#include "instances/record/instance_folder_commands.h"
#include "support/headless_backend.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::read_file;
using kelo::test::RecordingOpener;
using kelo::test::write_file;

// Backend with the folder commands registered. `make_instance` fills the three places deletion
// clears: the instance folder, the version folder and the `-natives` folder.
struct FolderBackend : core::headless::Backend {
    FolderBackend() { add_instance_folder_commands(table); }

    void make_instance(const std::string& id) {
        write_file(data / "instances" / id / "instance.json", "{}");
        write_file(data / "versions" / id / (id + ".json"), "{}");
        write_file(data / "versions" / (id + "-natives") / "liblwjgl.so", "so");
    }
};

TEST(DeleteInstance, RemovesTheThreeFoldersAndClearsTheSelection) {
    FolderBackend b;
    b.make_instance("pack");
    b.make_instance("other");
    ASSERT_TRUE(b.call("select_version", R"({"id":"pack"})").ok);

    // A successful delete answers the JSON text "null".
    const auto reply = b.call("delete_instance", R"({"versionId":"pack"})");
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, "null");
    for (const auto& gone : {"instances/pack", "versions/pack", "versions/pack-natives"})
        EXPECT_FALSE(fs::exists(b.data / gone)) << gone;
    EXPECT_TRUE(fs::exists(b.data / "instances" / "other"));
    // The selection file is written with ": " spacing, so the search text must match it exactly.
    EXPECT_NE(read_file(b.data / "launcher_state.json").find(R"("selectedVersionId": null)"), std::string::npos);
}

// The selection file is removed first, and deleting other ids must not recreate it, so the
// settings are rewritten only when the selected id is the one deleted. A plain file under
// `instances` is removed like a folder, and an unknown id still succeeds.
TEST(DeleteInstance, LeavesTheSettingsFileAloneForAnotherId) {
    FolderBackend b;
    ASSERT_TRUE(b.call("select_version", R"({"id":"kept"})").ok);
    fs::remove(b.data / "launcher_state.json");
    write_file(b.data / "instances" / "plain-file", "not a folder");
    EXPECT_EQ(b.call("delete_instance", R"({"versionId":"plain-file"})").text, "null");
    EXPECT_FALSE(fs::exists(b.data / "instances" / "plain-file"));
    EXPECT_EQ(b.call("delete_instance", R"({"versionId":"never-existed"})").text, "null");
    EXPECT_FALSE(fs::exists(b.data / "launcher_state.json"));
}

// Clearing the selection does not depend on any folder existing.
TEST(DeleteInstance, AnIdWithoutFoldersStillClearsItsSelection) {
    FolderBackend b;
    ASSERT_TRUE(b.call("select_version", R"({"id":"1.20.1"})").ok);
    EXPECT_EQ(b.call("delete_instance", R"({"versionId":"1.20.1"})").text, "null");
    EXPECT_NE(read_file(b.data / "launcher_state.json").find(R"("selectedVersionId": null)"), std::string::npos);
}

TEST(DeleteInstance, RefusesTheInstanceOfTheRunningGame) {
    FolderBackend b;
    b.make_instance("pack");
    b.state.game_running = true;
    // `running_version_id` is changed through its locked `with` accessor; the assert checks that
    // the change went through.
    ASSERT_TRUE(b.state.running_version_id.with([](std::optional<std::string>& id) { id = "pack"; }));
    const auto reply = b.call("delete_instance", R"({"versionId":"pack"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "No se puede eliminar la instancia mientras el juego está en ejecución");
    EXPECT_TRUE(fs::exists(b.data / "instances" / "pack" / "instance.json"));
    // Only the running id is refused; other instances can be deleted while the game runs.
    b.make_instance("idle");
    EXPECT_TRUE(b.call("delete_instance", R"({"versionId":"idle"})").ok);
}

TEST(DeleteInstance, ReportsTheFirstRemovalThatFailed) {
    FolderBackend b;
    b.make_instance("pack");
    ASSERT_TRUE(b.call("select_version", R"({"id":"pack"})").ok);
    // An immutable file cannot be removed even by root; without the attribute the case is skipped.
    const fs::path stuck = b.data / "versions" / "pack" / "pack.json";
    // Marks the version record immutable, or skips the case where `chattr` is unavailable or not
    // permitted.
    if (std::system(("chattr +i '" + stuck.string() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr";
    const auto reply = b.call("delete_instance", R"({"versionId":"pack"})");
    // Clears the attribute so the temporary folder can be cleaned up.
    std::system(("chattr -i '" + stuck.string() + "'").c_str());
    EXPECT_FALSE(reply.ok);
    // The error names the `versions/pack` folder. The instance and natives folders are still
    // removed, so one failure does not stop the other removals.
    EXPECT_TRUE(reply.text.starts_with("No se pudo eliminar " + (b.data / "versions" / "pack").string() + ": "))
        << reply.text;
    EXPECT_FALSE(fs::exists(b.data / "instances" / "pack"));
    EXPECT_FALSE(fs::exists(b.data / "versions" / "pack-natives"));
}

TEST(InstanceFolderCommands, RefuseBadIdentifiersAndTouchNothing) {
    FolderBackend b;
    b.make_instance("a");
    for (const char* command : {"delete_instance", "open_version_folder"}) {
        // The JSON text "a\\..\\b" decodes to backslash-separated segments, so backslashes are
        // rejected as separators too.
        for (std::string_view bad : {R"("..")", R"("a/b")", R"(".")", R"("")", R"("a\\..\\b")"}) {
            const auto reply = b.call(command, R"({"versionId":)" + std::string(bad) + "}");
            EXPECT_EQ(reply.text, "Invalid identifier") << command << bad;
        }
    }
    EXPECT_TRUE(fs::exists(b.data / "instances" / "a"));
    // The opener is never asked to open anything for a rejected id.
    EXPECT_TRUE(b.opener.opened().empty());
}

TEST(OpenVersionFolder, CreatesTheInstanceFolderAndOpensIt) {
    FolderBackend b;
    // The instance folder is created even when nothing exists for the id.
    EXPECT_EQ(b.call("open_version_folder", R"({"versionId":"fresh"})").text, "null");
    EXPECT_TRUE(fs::is_directory(b.data / "instances" / "fresh"));
    const auto opened = b.opener.opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (RecordingOpener::Opened{RecordingOpener::Opened::Kind::path,
                                                  (b.data / "instances" / "fresh").string()}));
}

// The opener's failure message becomes the command's error, and the folder created before opening
// stays.
TEST(OpenVersionFolder, AnswersTheOpenersFailure) {
    FolderBackend b;
    b.opener.fail_with("no file manager");
    const auto reply = b.call("open_version_folder", R"({"versionId":"x"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "no file manager");
    EXPECT_TRUE(fs::is_directory(b.data / "instances" / "x"));
}

}  // namespace
}  // namespace kelo::instances
