#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "base/temporary_sibling.h"
#include "core/import_marker.h"
#include "instances/modpacks/modpack_id.h"
#include "support/temp_dir.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;

// Sets or clears the file system's immutable flag (nothing inside a folder so flagged can be
// removed, not even by root); false where the file system or the caller cannot.
bool set_immutable(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

struct IdCase {
    std::string_view file_name;
    std::string_view id;
};

TEST(ModpackBaseId, ShapesTheFileNameIntoAnId) {
    const IdCase cases[] = {
        {"My Pack (1.20).mrpack", "my-pack-1-20"},
        {"\xc3\x91"
         "and\xc3\xba Pack.zip",
         "and-pack"},  // Ñandú: each character one dash
        {"---.zip", "modpack"},
        {".mrpack", "mrpack"},     // a leading dot alone is no extension
        {"a---b.mrpack", "a--b"},  // one pass over pairs
        {"a----b.zip", "a--b"},
        {"Pack.v2.zip", "pack-v2"},       // only the last extension goes
        {"folder/sub/Pack.zip", "pack"},  // the final component only
        {"C:\\Users\\me\\Pack.zip", "pack"},
        {"", "modpack"},
        {"..", "modpack"},
        {"bad\xff.zip", "modpack"},             // not UTF-8
        {"KELVIN\xe2\x84\xaa.zip", "kelvink"},  // the Kelvin sign lower-cases to "k"
        {"\xc4\xb0stanbul.zip", "i-stanbul"},   // U+0130 lower-cases to "i" and a combining dot
        {"under_score.zip", "under_score"},
    };
    for (const auto& c : cases) EXPECT_EQ(modpack_base_id(c.file_name), c.id) << c.file_name;
}

TEST(ModpackBaseId, CutsALongIdToSixtyFourCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string(300, 'a') + ".mrpack", std::string(64, 'a')},
        {std::string(64, 'a') + ".zip", std::string(64, 'a')},
        {std::string(63, 'a') + " " + std::string(300, 'b') + ".zip", std::string(63, 'a')},  // no dash at the end
        {std::string(61, 'a') + "\xc4\xb0x.zip", std::string(61, 'a') + "i-x"},               // characters of the id
    };
    for (const auto& [file_name, id] : cases) EXPECT_EQ(modpack_base_id(file_name), id) << file_name;
}

TEST(ReservedInstance, TakesTheFirstIdFreeInBothFoldersAndRemovesItUnlessKept) {
    test::TempDir dir;
    fs::create_directories(dir / "instances" / "pack");
    fs::create_directories(dir / "versions" / "pack-2");
    {
        auto reserved = ReservedInstance::reserve(dir.path(), "pack");
        ASSERT_TRUE(reserved) << reserved.error();
        EXPECT_EQ(reserved->id(), "pack-3");
        EXPECT_TRUE(fs::is_directory(dir / "instances" / "pack-3"));
        EXPECT_TRUE(fs::is_directory(dir / "versions" / "pack-3"));
        test::write_file(dir / "instances" / "pack-3" / "half-made.txt", "x");
    }
    EXPECT_FALSE(fs::exists(dir / "instances" / "pack-3"));
    EXPECT_FALSE(fs::exists(dir / "versions" / "pack-3"));
    EXPECT_TRUE(fs::is_directory(dir / "instances" / "pack"));

    auto kept = ReservedInstance::reserve(dir.path(), "pack");
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_TRUE(kept->keep());
    const std::string id = kept->id();
    { auto gone = std::move(*kept); }
    EXPECT_TRUE(fs::is_directory(dir / "instances" / id));
}

TEST(ReservedInstance, APlainFileBlocksTheIdAsAFolderWould) {
    test::TempDir dir;
    fs::create_directories(dir / "instances");
    test::write_file(dir / "instances" / "pack", "not a folder");
    auto reserved = ReservedInstance::reserve(dir.path(), "pack");
    ASSERT_TRUE(reserved) << reserved.error();
    EXPECT_EQ(reserved->id(), "pack-2");
    ASSERT_TRUE(reserved->keep());
}

TEST(ReservedInstance, ConcurrentReservationsNeverShareAnId) {
    test::TempDir dir;
    std::vector<std::string> ids(8);
    {
        std::vector<std::jthread> threads;
        for (auto& id : ids)
            threads.emplace_back([&] {
                auto reserved = ReservedInstance::reserve(dir.path(), "pack");
                if (!reserved || !reserved->keep()) return;
                id = reserved->id();
            });
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ""), 0);
}

TEST(RemoveUnfinishedImports, RemovesWhatKilledImportsLeftAndSparesLiveOnesAndFinishedInstances) {
    test::TempDir dir;
    const fs::path instances = dir / "instances";
    // A killed import: its marker, a record, one mod of three and a part of the next.
    test::write_file(instances / "killed" / ".kelo-importing", "kelo-importing killed 0123456789abcdef\n");
    test::write_file(instances / "killed" / "instance.json", "{}");
    test::write_file(instances / "killed" / "mods" / "one.jar", "jar");
    test::write_file(instances / "killed" / "mods" / "two.jar.0123456789abcdef.tmp", "ja");
    test::write_file(dir / "versions" / "killed" / "killed.json", "{}");
    // A finished instance with a temporary file a killed write left.
    test::write_file(instances / "done" / "instance.json", "{}");
    test::write_file(instances / "done" / "mods" / "a.jar", "jar");
    test::write_file(instances / "done" / "mods" / "b.jar.00000000000000ff.tmp", "b");
    auto live = ReservedInstance::reserve(dir.path(), "live");
    ASSERT_TRUE(live) << live.error();
    auto writing = TemporarySibling::create(instances / "live" / "instance.json");
    ASSERT_TRUE(writing) << writing.error();

    remove_unfinished_imports(dir.path());
    remove_stale_instance_temporary_files(dir.path());
    EXPECT_FALSE(fs::exists(instances / "killed"));
    EXPECT_FALSE(fs::exists(dir / "versions" / "killed"));
    EXPECT_TRUE(fs::exists(instances / "done" / "mods" / "a.jar"));
    EXPECT_EQ(test::temporary_files_below(instances), std::vector<fs::path>{writing->path()});
    EXPECT_TRUE(fs::exists(instances / "live" / ".kelo-importing"));
    EXPECT_TRUE(fs::is_directory(dir / "versions" / "live"));

    ASSERT_TRUE(live->keep());
    EXPECT_FALSE(fs::exists(instances / "live" / ".kelo-importing"));
    remove_unfinished_imports(dir.path());
    EXPECT_TRUE(fs::is_directory(instances / "live"));
}

// Only the line a reservation writes makes a marker: anything else of that name, or a marker
// line of another id, leaves the instance listed and kept with its worlds.
TEST(RemoveUnfinishedImports, KeepsAnInstanceWhoseMarkerTheLauncherDidNotWrite) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& marker)> plant;
    };
    const std::vector<Case> cases = {
        {"an empty file", [](const fs::path& m) { test::write_file(m, ""); }},
        {"a file of a game", [](const fs::path& m) { test::write_file(m, "importing\n"); }},
        {"another id's line",
         [](const fs::path& m) { test::write_file(m, "kelo-importing other 0123456789abcdef\n"); }},
        {"a folder", [](const fs::path& m) { fs::create_directories(m / "x"); }},
        {"a dangling link", [](const fs::path& m) { fs::create_symlink("nowhere", m); }},
        {"a link to a marker",
         [](const fs::path& m) {
             test::write_file(m.parent_path() / "line", "kelo-importing world 0123456789abcdef\n");
             fs::create_symlink("line", m);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path instance = dir / "instances" / "world";
        test::write_file(instance / "instance.json", "{}");
        test::write_file(instance / "saves" / "w" / "level.dat", "level");
        test::write_file(dir / "versions" / "world" / "world.json", "{}");
        c.plant(instance / ".kelo-importing");
        remove_unfinished_imports(dir.path());
        EXPECT_TRUE(fs::exists(instance / "saves" / "w" / "level.dat"));
        EXPECT_TRUE(fs::exists(dir / "versions" / "world" / "world.json"));
        EXPECT_FALSE(core::has_import_marker(core::InstanceLayout(instance), "world"));
    }
}

// A reservation whose instance was removed under it (a sweep that took it for a killed
// run's) reports the failure, and neither it nor its going touches a later reservation's.
TEST(ReservedInstance, AnInstanceRemovedUnderItIsNotReportedKeptAndTheNextOwnerKeepsItsFolders) {
    test::TempDir dir;
    auto first = ReservedInstance::reserve(dir.path(), "pack");
    ASSERT_TRUE(first) << first.error();
    fs::remove_all(first->instance_dir());
    fs::remove_all(first->version_dir());
    {
        auto second = ReservedInstance::reserve(dir.path(), "pack");
        ASSERT_TRUE(second) << second.error();
        ASSERT_EQ(second->id(), "pack");
        test::write_file(second->instance_dir() / "instance.json", "{}");
        EXPECT_FALSE(first->keep());
        { auto gone = std::move(*first); }
        EXPECT_TRUE(fs::exists(second->instance_dir() / "instance.json"));
        EXPECT_TRUE(fs::is_directory(second->version_dir()));
        EXPECT_TRUE(second->keep());
    }
    EXPECT_TRUE(fs::exists(dir / "instances" / "pack" / "instance.json"));
}

// A marker that cannot be removed while it is still its own says nothing of the instance: a
// folder that takes no removal keeps the instance, emptying the marker; a marker that takes no
// change either fails with the system's text. Neither is reported as a removed instance.
TEST(ReservedInstance, AMarkerThatCannotBeRemovedIsNotTakenForARemovedInstance) {
    struct Case {
        std::string name;
        bool flag_the_marker;  // else the instance folder
        bool kept;
    };
    const Case cases[] = {{"a folder that takes no removal", false, true},
                          {"a marker that takes no change", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto reserved = ReservedInstance::reserve(dir.path(), "pack");
        ASSERT_TRUE(reserved) << reserved.error();
        test::write_file(reserved->instance_dir() / "instance.json", "{}");
        const fs::path flagged =
            c.flag_the_marker ? reserved->instance_dir() / ".kelo-importing" : reserved->instance_dir();
        if (!set_immutable(flagged, true)) GTEST_SKIP() << "this file system or user sets no immutable flag";
        const auto kept = reserved->keep();
        ASSERT_TRUE(set_immutable(flagged, false));
        if (c.kept) {
            EXPECT_TRUE(kept) << kept.error();
        } else {
            ASSERT_FALSE(kept);
            EXPECT_EQ(kept.error(), "Operation not permitted (os error 1)");
        }
        { auto gone = std::move(*reserved); }
        const core::InstanceLayout instance(dir / "instances" / "pack");
        EXPECT_EQ(fs::exists(instance.root() / "instance.json"), c.kept);
        EXPECT_EQ(fs::exists(dir / "versions" / "pack"), c.kept);
        EXPECT_FALSE(core::has_import_marker(instance, "pack"));
        remove_unfinished_imports(dir.path());
        EXPECT_EQ(fs::exists(instance.root() / "instance.json"), c.kept);
    }
}

// Where the launcher writes beside its own files the sweep removes what killed writes left;
// a file of that form that a game or a mod put elsewhere stays.
TEST(RemoveStaleInstanceTemporaryFiles, RemovesOnlyWhereTheLauncherWritesTemporaryFiles) {
    test::TempDir dir;
    const fs::path instances = dir / "instances";
    const std::vector<fs::path> swept = {
        instances / ".modpack-upload.0123456789abcdef.tmp",
        instances / "a" / "options.txt.0123456789abcdef.tmp",
        instances / "a" / ".kelo" / "content.json.0123456789abcdef.tmp",
        instances / "a" / "mods" / "m.jar.0123456789abcdef.tmp",
        instances / "a" / "resourcepacks" / "r.zip.0123456789abcdef.tmp",
        instances / "a" / "shaderpacks" / "s.zip.0123456789abcdef.tmp",
        instances / "a" / "datapacks" / "d.zip.0123456789abcdef.tmp",
    };
    const std::vector<fs::path> kept = {
        instances / "a" / "saves" / "w" / "region.0123456789abcdef.tmp",
        instances / "a" / "config" / "mod.toml.0123456789abcdef.tmp",
        instances / "a" / "mods" / "cache" / "x.0123456789abcdef.tmp",
    };
    for (const auto& path : swept) test::write_file(path, "left");
    for (const auto& path : kept) test::write_file(path, "a game's");
    remove_stale_instance_temporary_files(dir.path());
    for (const auto& path : swept) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace kelo::instances::modpacks
