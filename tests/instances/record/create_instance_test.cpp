/*
 * Tests instance creation: `create_instance_folders` picks a free id, resolves the loader through
 * a `LoaderLookup`, then writes the record, the instance folders and any starting mod files.
 * `create_instance` does the same and then saves the new id as the selection in the shared
 * `AppState`. The cases cover id collisions, including races between threads, and loader and
 * version rules. They also cover bad identifiers, unsafe or unwritable file names, and a poisoned
 * settings lock.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "base/json.h"
#include "core/launcher_state.h"
#include "instances/record/create_instance.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Fake loader lookup that records every (loader, game version) pair it is asked for and answers
// from `answer`.
struct Lookups {
    std::vector<std::pair<std::string, std::string>> calls;
    // Set to a failure to make every lookup fail with that message.
    Result<std::string> answer = std::string("0.16.10");

    LoaderLookup lookup() {
        // The lambda captures `this`, so the `Lookups` must outlive the returned `LoaderLookup`.
        // The call is recorded before `answer` is checked, so failed lookups are counted too.
        return [this](std::string_view loader, std::string_view mc) -> Result<std::string> {
            calls.emplace_back(std::string(loader), std::string(mc));
            if (!answer) return fail(answer.error());
            // A loader the services do not serve has no version.
            if (loader != "fabric" && loader != "quilt" && loader != "forge" && loader != "neoforge")
                return std::string();
            return *answer;
        };
    }
};

// Builds a request with loader "vanilla" and the remaining optional fields empty, which never
// needs a lookup.
CreateInstanceRequest vanilla_request(std::string id, std::string base = "1.20.1") {
    return {std::move(id), std::move(base), std::string("vanilla"), std::nullopt, std::nullopt};
}

TEST(CreateInstance, MakesTheFoldersTheRecordAndTheSelection) {
    TempDir dir;
    const auto data = dir / ".kelo";
    core::AppState state(data, core::LauncherState{});
    Lookups lookups;
    auto id = create_instance(state, data, vanilla_request("a"), lookups.lookup());
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "a");

    // The same compact record with sorted keys goes to both the version file and the instance
    // file; `inheritsFrom` and `gameVersion` both take the base version.
    const std::string record =
        R"({"gameVersion":"1.20.1","id":"a","inheritsFrom":"1.20.1","name":"a","type":"custom"})";
    EXPECT_EQ(read_file(data / "versions" / "a" / "a.json"), record);
    EXPECT_EQ(read_file(data / "instances" / "a" / "instance.json"), record);
    EXPECT_TRUE(fs::is_empty(data / "instances" / "a" / "mods"));
    EXPECT_TRUE(fs::exists(data / "instances" / "a" / "servers.dat"));
    EXPECT_TRUE(fs::exists(data / "instances" / "a" / "options.txt"));
    // A "vanilla" loader is never looked up.
    EXPECT_TRUE(lookups.calls.empty());

    // Selection is persisted: `launcher_state.json` must name the new id.
    auto saved = core::parse_launcher_state(read_file(data / "launcher_state.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->selectedVersionId, "a");
}

// An id counts as taken when `versions/<id>` or `instances/<id>` exists, even as a plain file.
// Suffixes start at -2, and the bare stem is tried first, so "only a-2 taken" still yields "a".
TEST(CreateInstance, TakesTheFirstFreeIdOfTheRequestedStem) {
    struct Case {
        std::string name;
        std::vector<std::string> folders;  // relative to the data folder; "file:" makes a plain file
        std::string expected;
    };
    const Case cases[] = {
        {"a version folder", {"versions/a"}, "a-2"},
        {"three taken", {"versions/a", "instances/a-2", "versions/a-3", "instances/a-3"}, "a-4"},
        {"only a-2 taken", {"versions/a-2", "instances/a-2"}, "a"},
        {"a plain file", {"file:instances/a"}, "a-2"},
        {"a plain file among versions", {"file:versions/a"}, "a-2"},
    };
    for (const auto& c : cases) {
        TempDir data;
        for (const auto& folder : c.folders) {
            // `substr(5)` drops the five-character "file:" prefix.
            if (folder.starts_with("file:")) write_file(data / folder.substr(5), "x");
            else fs::create_directories(data / folder);
        }
        Lookups lookups;
        auto id = create_instance_folders(data.path(), vanilla_request("a"), lookups.lookup());
        ASSERT_TRUE(id) << c.name << ": " << id.error();
        EXPECT_EQ(id->id, c.expected) << c.name;
        EXPECT_TRUE(fs::exists(data / "instances" / c.expected / "instance.json")) << c.name;
    }
}

// Eight threads race for the stem "same". The expected set holds exactly eight ids, so every call
// succeeds and no id is handed out twice.
TEST(CreateInstance, ConcurrentCreationsNeverShareAnId) {
    TempDir data;
    std::mutex mutex;
    std::set<std::string> ids;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            Lookups lookups;
            auto id = create_instance_folders(data.path(), vanilla_request("same"), lookups.lookup());
            // The lock guards only the shared set; the creations themselves run unsynchronized.
            std::lock_guard lock(mutex);
            if (id) ids.insert(id->id);
        });
    }
    // Clearing the vector destroys each `jthread`, which joins it, so every insert is done before
    // `ids` is read.
    threads.clear();
    EXPECT_EQ(ids,
              (std::set<std::string>{"same", "same-2", "same-3", "same-4", "same-5", "same-6", "same-7", "same-8"}));
}

// An absent loader becomes "fabric" and is looked up. "vanilla" matches case-sensitively and drops
// any loader version, while "Vanilla" is looked up and gets "" from the fake. An empty version or
// lower-case "latest" triggers a lookup; "LATEST" and explicit versions are stored as given.
TEST(CreateInstance, ResolvesTheLoaderAndItsVersion) {
    struct Case {
        std::string name;
        std::optional<std::string> loader;
        std::optional<std::string> loader_version;
        bool looked_up;
        std::string record_tail;  // the members after inheritsFrom
    };
    const Case cases[] = {
        {"absent loader", std::nullopt, std::nullopt, true,
         R"("loader":"fabric","loaderVersion":"0.16.10","name":"x","type":"custom"})"},
        {"vanilla ignores its version", "vanilla", "0.1", false, R"("name":"x","type":"custom"})"},
        {"another case is no vanilla", "Vanilla", std::nullopt, true,
         R"("loader":"Vanilla","loaderVersion":"","name":"x","type":"custom"})"},
        {"empty version", "quilt", "", true,
         R"("loader":"quilt","loaderVersion":"0.16.10","name":"x","type":"custom"})"},
        {"latest", "forge", "latest", true,
         R"("loader":"forge","loaderVersion":"0.16.10","name":"x","type":"custom"})"},
        {"LATEST is a version", "forge", "LATEST", false,
         R"("loader":"forge","loaderVersion":"LATEST","name":"x","type":"custom"})"},
        {"a given version", "neoforge", "21.1.77", false,
         R"("loader":"neoforge","loaderVersion":"21.1.77","name":"x","type":"custom"})"},
    };
    for (const auto& c : cases) {
        TempDir data;
        Lookups lookups;
        auto id = create_instance_folders(data.path(), {"x", "1.21.1", c.loader, c.loader_version, std::nullopt},
                                          lookups.lookup());
        ASSERT_TRUE(id) << c.name << ": " << id.error();
        // At most one lookup per creation, and it is asked for the requested base version.
        EXPECT_EQ(lookups.calls.size(), c.looked_up ? 1u : 0u) << c.name;
        if (c.looked_up) {
            EXPECT_EQ(lookups.calls.at(0).second, "1.21.1") << c.name;
        }
        EXPECT_EQ(read_file(data / "versions" / "x" / "x.json"),
                  R"({"gameVersion":"1.21.1","id":"x","inheritsFrom":"1.21.1",)" + c.record_tail)
            << c.name;
    }
}

// A lookup failure is returned with its message unchanged. It happens after `versions/a` is made
// but before anything is written or `instances/a` is created.
TEST(CreateInstance, AFailedLookupLeavesAnEmptyVersionFolder) {
    TempDir data;
    Lookups lookups;
    lookups.answer = fail("Fabric no tiene loader compatible con Minecraft 1.99");
    CreateInstanceRequest request{"a", "1.99", std::nullopt, std::nullopt, std::nullopt};
    auto id = create_instance_folders(data.path(), request, lookups.lookup());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "Fabric no tiene loader compatible con Minecraft 1.99");
    EXPECT_TRUE(fs::is_empty(data / "versions" / "a"));
    EXPECT_FALSE(fs::exists(data / "instances" / "a"));

    // The leftover empty `versions/a` still counts as taken, so the retry lands on a-2.
    lookups.answer = std::string("0.16.10");
    EXPECT_EQ(create_instance_folders(data.path(), request, lookups.lookup()).value().id, "a-2");
}

// Ids and base versions are both validated: empty, containing a path separator or "..", or
// containing a newline all give "Invalid identifier". The data folder stays empty, so validation
// runs before any folder is made.
TEST(CreateInstance, RefusesBadIdentifiersBeforeTouchingAnything) {
    const std::pair<std::string, std::string> requests[] = {
        {"", "1.20.1"}, {"../x", "1.20.1"}, {"a/b", "1.20.1"}, {"a", "../../etc"}, {"a", ""}, {"a", "1.20\n"},
    };
    for (const auto& [id, base] : requests) {
        TempDir data;
        Lookups lookups;
        auto made = create_instance_folders(data.path(), vanilla_request(id, base), lookups.lookup());
        ASSERT_FALSE(made) << id << " " << base;
        EXPECT_EQ(made.error(), "Invalid identifier");
        EXPECT_TRUE(fs::is_empty(data.path()));
    }
}

// Wraps a name and a copy of the byte range as a starting file.
core::NamedFile named_file(std::string name, std::string_view bytes) {
    return {std::move(name), core::Bytes(bytes.begin(), bytes.end())};
}

// Starting files go into `mods` in list order, so a repeated name keeps the last content. Names
// with "..", a leading slash or no text are skipped silently.
TEST(CreateInstance, WritesTheStartingFilesInOrderAndSkipsUnsafeNames) {
    TempDir data;
    Lookups lookups;
    auto request = vanilla_request("a");
    request.files = core::FileList{named_file("sodium.jar", "first"),
                                   named_file("sodium.jar", "second"),
                                   named_file("../escape.jar", "x"),
                                   named_file("/abs.jar", "x"),
                                   named_file("", "x"),
                                   named_file("lithium.jar", std::string_view("\0\xff", 2))};
    auto id = create_instance_folders(data.path(), request, lookups.lookup());
    ASSERT_TRUE(id) << id.error();
    const auto mods = data / "instances" / "a" / "mods";
    EXPECT_EQ(read_file(mods / "sodium.jar"), "second");
    EXPECT_EQ(read_file(mods / "lithium.jar"), std::string("\0\xff", 2));
    EXPECT_FALSE(fs::exists(data / "instances" / "a" / "escape.jar"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mods)) ++count;
    // Only the two safe names produce files in `mods`.
    EXPECT_EQ(count, 2u);
}

// A write failure does not fail the creation. Each failed name is listed as "name: reason" in
// request order, and the remaining files are still written. A name with a missing subfolder is not
// treated as unsafe but fails on write; the 300-character name exceeds the 255-byte name limit of
// common Linux filesystems.
TEST(CreateInstance, StartingFilesThatCannotBeWrittenAreListedAndTheOthersWritten) {
    TempDir data;
    Lookups lookups;
    auto request = vanilla_request("a");
    const std::string too_long(300, 'n');
    request.files = core::FileList{named_file("missing-folder/mod.jar", "x"), named_file("kept.jar", "kept"),
                                   named_file(too_long + ".jar", "x")};
    auto created = create_instance_folders(data.path(), request, lookups.lookup());
    ASSERT_TRUE(created) << created.error();
    ASSERT_EQ(created->unwritten_files.size(), 2u);
    EXPECT_TRUE(created->unwritten_files[0].starts_with("missing-folder/mod.jar: ")) << created->unwritten_files[0];
    EXPECT_TRUE(created->unwritten_files[1].starts_with(too_long + ".jar: ")) << created->unwritten_files[1];
    EXPECT_EQ(read_file(data / "instances" / "a" / "mods" / "kept.jar"), "kept");
    EXPECT_TRUE(fs::exists(data / "instances" / "a" / "instance.json"));
}

// Throwing while the guard is held leaves the settings lock poisoned. `create_instance` writes the
// folders before taking that lock, so the instance exists but no selection file is saved.
TEST(CreateInstance, APoisonedSettingsLockLeavesTheInstanceUnselected) {
    TempDir data;
    core::AppState state(data.path(), core::LauncherState{});
    try {
        auto guard = state.launcher_state.lock();
        throw std::runtime_error("a task failed");
    } catch (const std::runtime_error&) {
    }
    Lookups lookups;
    auto id = create_instance(state, data.path(), vanilla_request("a"), lookups.lookup());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "poisoned lock: another task failed inside");
    EXPECT_TRUE(fs::exists(data / "instances" / "a" / "instance.json"));
    EXPECT_FALSE(fs::exists(data / "launcher_state.json"));
}

}  // namespace
}  // namespace kelo::instances
