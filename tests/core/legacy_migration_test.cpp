/*
 * Tests the two start-up steps that move legacy data. migrate_legacy_roots renames legacy folders
 * in place, and its result is passed to migrate_legacy_data. That step copies missing files into
 * the data folder and writes a .migration_completed marker once it succeeds. Each test builds a
 * Machine of temporary executable, working, roaming and home folders. It then checks the files
 * that end up in the data folder, the lines printed to standard output and whether the marker
 * exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/file_lock.h"
#include "core/legacy_migration.h"
#include "support/temp_dir.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A temporary home, working folder, roaming folder and executable folder.
struct Machine {
    TempDir root;
    // Roaming lies inside the home folder, and the data folder sits directly under the executable
    // folder.
    LegacyBases bases{root / "exe", root / "work", root / "home" / ".config", root / "home"};
    fs::path data = root / "exe" / ".kelo";

    Machine() {
        // Creates the executable, working and roaming folders; home exists too, because roaming
        // lies below it.
        for (const auto& base : {*bases.exe_dir, *bases.cwd, *bases.roaming}) fs::create_directories(base);
    }

    // Both set-up steps; the standard output they wrote.
    std::string start() {
        testing::internal::CaptureStdout();
        // Renames run first, and the copy then reads the folders as they stand after the renames.
        const auto moved = migrate_legacy_roots(bases);
        migrate_legacy_data(data, bases, moved);
        return testing::internal::GetCapturedStdout();
    }

    bool marked() const { return fs::exists(data / ".migration_completed"); }
};

TEST(LegacyMigration, RenamesTheOnlyLegacyFolderAndFindsNothingToCopy) {
    Machine m;
    // With no data folder yet, the legacy folder itself becomes the data folder, its vorn_objects
    // cache is renamed kelo_objects, and nothing is printed.
    write_file(*m.bases.exe_dir / ".vorn" / "launcher_state.json", "{}");
    write_file(*m.bases.exe_dir / ".vorn" / "vorn_objects" / "ab" / "abc", "o");
    EXPECT_EQ(m.start(), "");
    EXPECT_FALSE(fs::exists(*m.bases.exe_dir / ".vorn"));
    EXPECT_EQ(read_file(m.data / "launcher_state.json"), "{}");
    EXPECT_TRUE(fs::exists(m.data / "kelo_objects" / "ab" / "abc"));
    EXPECT_FALSE(fs::exists(m.data / "vorn_objects"));
    EXPECT_EQ(read_file(m.data / ".migration_completed"), "migration_completed\n");
}

TEST(LegacyMigration, FillsAnExistingDataFolderFromTheLegacyOneBesideIt) {
    Machine m;
    const fs::path legacy = *m.bases.exe_dir / ".vorn";
    write_file(m.data / "launcher_state.json", "new");
    write_file(legacy / "launcher_state.json", "old");
    write_file(legacy / "playtime.json", "[]");
    write_file(legacy / "versions" / "1.20.1" / "1.20.1.json", "{}");
    write_file(legacy / "versions" / "1.20.1" / "1.20.1.jar", "jar");
    write_file(legacy / "versions" / "1.20.1" / "kept.txt", "legacy");
    write_file(m.data / "versions" / "1.20.1" / "kept.txt", "mine");
    write_file(legacy / "vorn_objects" / "aa" / "aa11", "cached");

    // Files already in the data folder are not overwritten, so versions counts 2 files, the .json
    // and the .jar but not kept.txt. The legacy folder is left in place, and each copied group
    // prints one line before the closing success line.
    EXPECT_EQ(m.start(),
              "[MIGRATION] Migrated config file: playtime.json\n"
              "[MIGRATION] Migrated directory versions (2 files)\n"
              "[MIGRATION] Migrated CAS cache vorn_objects -> kelo_objects (1 files)\n"
              "[MIGRATION] Successfully migrated legacy data from " +
                  legacy.string() + "\n");
    EXPECT_TRUE(fs::exists(legacy));
    EXPECT_EQ(read_file(m.data / "launcher_state.json"), "new");
    EXPECT_EQ(read_file(m.data / "versions" / "1.20.1" / "kept.txt"), "mine");
    EXPECT_EQ(read_file(m.data / "kelo_objects" / "aa" / "aa11"), "cached");
    EXPECT_TRUE(m.marked());
}

struct StoreCase {
    std::string_view what;
    std::optional<std::string> data_store, data_key, legacy_store, legacy_key;
    std::string expected_store, expected_key;  // "" with no file: "-"
};

TEST(LegacyMigration, ReplacesAProfileStoreOrKeyOnlyWhileItIsEmpty) {
    // A store or key is replaced only while the data folder's copy is missing or empty. A missing
    // key file is filled from the legacy one even when the store is kept. An empty legacy store
    // never replaces an empty store, though it does fill a missing one.
    const StoreCase cases[] = {
        {"store and key kept", "mine", "mykey", "old", "oldkey", "mine", "mykey"},
        {"a working store without a key file is kept", "mine", std::nullopt, "old", "oldkey", "mine", "oldkey"},
        {"empty key replaced", "mine", "", std::nullopt, "oldkey", "mine", "oldkey"},
        {"empty store replaced", "", "mykey", "old", std::nullopt, "old", "mykey"},
        {"empty legacy store never replaces", "", std::nullopt, "", std::nullopt, "", "-"},
        {"empty legacy store fills a gap", std::nullopt, std::nullopt, "", std::nullopt, "", "-"},
    };
    for (const auto& c : cases) {
        Machine m;
        const fs::path legacy = *m.bases.home / ".config" / "com.vorn-official.vorn-launcher";
        fs::create_directories(m.data);
        fs::create_directories(legacy);
        if (c.data_store) write_file(m.data / "profiles.json", *c.data_store);
        if (c.data_key) write_file(m.data / "profiles.key", *c.data_key);
        if (c.legacy_store) write_file(legacy / "profiles.json", *c.legacy_store);
        if (c.legacy_key) write_file(legacy / "profiles.key", *c.legacy_key);
        m.start();
        EXPECT_EQ(read_file(m.data / "profiles.json"), c.expected_store) << c.what;
        const fs::path key = m.data / "profiles.key";
        EXPECT_EQ(fs::exists(key) ? read_file(key) : "-", c.expected_key) << c.what;
    }
}

TEST(LegacyMigration, DoesNothingOnceMarked) {
    Machine m;
    // The marker alone stops both steps, even with a legacy file waiting in the home folder.
    write_file(m.data / ".migration_completed", "migration_completed\n");
    write_file(*m.bases.home / ".vorn" / "playtime.json", "[]");
    EXPECT_EQ(m.start(), "");
    EXPECT_FALSE(fs::exists(m.data / "playtime.json"));
}

TEST(LegacyMigration, AWorkingFolderEqualToTheExecutableFolderIsOneCandidate) {
    Machine m;
    // The trailing separator makes the working folder's text differ from the executable folder's
    // while naming the same place, yet only one success line may appear.
    m.bases.cwd = *m.bases.exe_dir / "";
    fs::create_directories(m.data);
    write_file(*m.bases.exe_dir / ".vorn" / "wardrobe.json", "[]");
    const std::string out = m.start();
    EXPECT_EQ(out,
              "[MIGRATION] Migrated config file: wardrobe.json\n"
              "[MIGRATION] Successfully migrated legacy data from " +
                  (*m.bases.exe_dir / ".vorn").string() + "\n");
}

TEST(LegacyMigration, ReadsAFolderThatTheRenamesMovedUnderItsNewName) {
    Machine m;
    fs::create_directories(m.data);
    write_file(*m.bases.home / ".vorn" / "playtime.json", "[1]");
    // home/.vorn and roaming/vorn are renamed to home/.kelo and roaming/kelo, and the copy reads
    // them there, so the success lines name the new paths.
    write_file(*m.bases.roaming / "vorn" / "instances" / "pack" / "instance.json", "{}");
    const std::string out = m.start();
    EXPECT_FALSE(fs::exists(*m.bases.home / ".vorn"));
    EXPECT_EQ(read_file(m.data / "playtime.json"), "[1]");
    EXPECT_TRUE(fs::exists(m.data / "instances" / "pack" / "instance.json"));
    EXPECT_NE(out.find("from " + (*m.bases.home / ".kelo").string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("from " + (*m.bases.roaming / "kelo").string() + "\n"), std::string::npos) << out;
    EXPECT_TRUE(m.marked());
}

TEST(LegacyMigration, AFolderWhoseFilesAreAllPresentWritesNoDirectoryLine) {
    Machine m;
    write_file(*m.bases.cwd / ".vorn" / "libraries" / "a.jar", "a");
    write_file(m.data / "libraries" / "a.jar", "a");
    testing::internal::CaptureStdout();
    // Called with no renames. Because the folder's only file is already present, nothing is copied
    // or printed, yet the migration still counts as complete.
    migrate_legacy_data(m.data, m.bases, {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(m.marked());
}

TEST(LegacyMigration, AFailedCopyLeavesTheMarkerUnwrittenSoTheNextStartRetries) {
    Machine m;
    write_file(*m.bases.exe_dir / ".vorn" / "instances" / "a" / "options.txt", "x");
    // A plain file where the instances folder goes makes the copy fail. The failure is reported on
    // standard error and the marker is not written.
    write_file(m.data / "instances", "a file where the folder goes");
    testing::internal::CaptureStderr();
    m.start();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[MIGRATION] Failed to copy "), std::string::npos);
    EXPECT_FALSE(m.marked());

    // With the obstacle gone, the next start retries the copy and then writes the marker.
    fs::remove(m.data / "instances");
    m.start();
    EXPECT_TRUE(fs::exists(m.data / "instances" / "a" / "options.txt"));
    EXPECT_TRUE(m.marked());
}

// Another start holds the profile store's lock while it reads and saves the store: the
// store is neither copied under it nor replaced once that start has saved one.
TEST(LegacyMigration, LeavesTheProfileStoreAloneWhileAnotherStartHoldsItsLock) {
    Machine m;
    fs::create_directories(m.data);
    write_file(*m.bases.home / ".vorn" / "profiles.json", "old");
    auto other = FileLock::hold(m.data / "profiles.lock");
    ASSERT_TRUE(other && other->held());
    std::jthread start([&] { migrate_legacy_data(m.data, m.bases, migrate_legacy_roots(m.bases)); });
    // Gives the migration thread time to reach the store; the store must still be absent while the
    // lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(m.data / "profiles.json"));
    write_file(m.data / "profiles.json", "mine");
    *other = FileLock{};
    start.join();
    EXPECT_EQ(read_file(m.data / "profiles.json"), "mine");
}

}  // namespace
}  // namespace kelo::core
