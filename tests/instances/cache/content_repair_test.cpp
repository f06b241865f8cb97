/*
 * Tests for the cache commands on a headless backend: verify_and_repair_content walks each
 * instance's .kelo/content.json and drops entries whose files are gone, clear_content_cache
 * empties kelo_objects and answers the bytes it held, and get_storage_usage reports the data
 * folder's size with the instances and cache parts. RepairBackend registers the commands with a
 * shared download client and reads and writes the content manifests.
 */
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "instances/cache/cache_commands.h"
#include "support/headless_backend.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::read_file;
using kelo::test::write_file;

struct RepairBackend : core::headless::Backend {
    install::SharedHttpClient downloads;
    // The commands are registered in the backend's table, so call() can reach them by name.
    RepairBackend() { add_cache_commands(table, downloads); }

    void manifest(const std::string& instance, const std::string& text) {
        write_file(data / "instances" / instance / ".kelo/content.json", text);
    }
    std::string manifest_text(const std::string& instance) {
        return read_file(data / "instances" / instance / ".kelo/content.json");
    }
};

TEST(VerifyAndRepairContent, DropsEntriesWhoseFilesAreGone) {
    RepairBackend b;
    // With no instances at all both counts are zero.
    EXPECT_EQ(b.call("verify_and_repair_content").text, R"({"checked":0,"repaired":0})");

    write_file(b.data / "instances/a/mods/here.jar", "x");
    write_file(b.data / "instances/a/shaderpacks/s.zip", "x");
    write_file(b.data / "outside.jar", "x");
    // Expected outcome: here.jar and s.zip are found; gone.jar is missing; the absolute path and
    // the ../ path are dropped too, even though outside.jar exists; the empty file_name, the
    // modpack entry and the non-object "odd" are kept unchecked.
    b.manifest("a", R"({"zeta": true, "entries": {
        "mod:here.jar": {"kind": "mod", "file_name": "here.jar"},
        "mod:gone.jar": {"kind": "mod", "file_name": "gone.jar", "size": 1},
        "shader:s.zip": {"kind": "shader", "file_name": "s.zip"},
        "modpack:p": {"kind": "modpack", "file_name": "p"},
        "mod:empty": {"kind": "mod", "file_name": ""},
        "mod:abs": {"kind": "mod", "file_name": "/etc/hostname"},
        "mod:up": {"kind": "mod", "file_name": "../../../outside.jar"},
        "odd": 4}})");
    const std::string untouched = R"({"entries": {"mod:x": {"kind": "mod", "file_name": "x.jar"}}})";
    write_file(b.data / "instances/b/mods/x.jar", "x");
    b.manifest("b", untouched);
    // Instance c has an unparsable manifest and plain-file is no folder; both are skipped without
    // error.
    b.manifest("c", "not json");
    write_file(b.data / "instances/plain-file", "x");

    // Checked 6 = five file entries in a plus one in b; repaired 3 = gone.jar, the absolute path
    // and the ../ path.
    EXPECT_EQ(b.call("verify_and_repair_content").text, R"({"checked":6,"repaired":3})");
    const Json repaired = parse_json(b.manifest_text("a")).value();
    // Members outside entries, such as zeta, survive the rewrite.
    EXPECT_EQ(repaired["zeta"], true);
    std::vector<std::string> keys;
    for (auto it = repaired["entries"].begin(); it != repaired["entries"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mod:empty", "mod:here.jar", "modpack:p", "odd", "shader:s.zip"}));
    // The rewrite sorts keys and indents by two spaces, and leaves no temporary file behind.
    EXPECT_TRUE(b.manifest_text("a").starts_with("{\n  \"entries\": {\n"));
    // Manifest b had nothing to drop, so it is not rewritten and keeps its exact text.
    EXPECT_EQ(b.manifest_text("b"), untouched);
    EXPECT_EQ(b.manifest_text("c"), "not json");
    EXPECT_TRUE(kelo::test::temporary_files_below(b.data / "instances/a").empty());
}

TEST(ClearContentCache, AnswersTheSizeItHadAndLeavesAnEmptyFolder) {
    RepairBackend b;
    for (const char* name : {"aa/1", "bb/2", "cc/3"}) write_file(b.data / "kelo_objects" / name, "0123456789");
    // Three 10-byte objects give 30; a second call finds nothing and answers 0.
    EXPECT_EQ(b.call("clear_content_cache").text, "30");
    EXPECT_TRUE(fs::is_directory(b.data / "kelo_objects"));
    EXPECT_TRUE(fs::is_empty(b.data / "kelo_objects"));
    EXPECT_EQ(b.call("clear_content_cache").text, "0");
    fs::remove_all(b.data);
    // Even with the whole data folder removed it answers 0 and recreates kelo_objects.
    EXPECT_EQ(b.call("clear_content_cache").text, "0");
    EXPECT_TRUE(fs::is_directory(b.data / "kelo_objects"));
}

TEST(GetStorageUsage, MeasuresTheDataFolderAndItsTwoParts) {
    RepairBackend b;
    fs::create_directories(b.data);
    EXPECT_EQ(b.call("get_storage_usage").text,
              R"({"appDirectory":")" + b.data.string() + R"(","totalBytes":0,"instancesBytes":0,"cacheBytes":0})");
    write_file(b.data / "instances/a/mods/x.jar", std::string(100, 'x'));
    write_file(b.data / "kelo_objects/ab/obj", std::string(40, 'o'));
    write_file(b.data / "launcher_state.json", std::string(7, 's'));
    // 100 instance bytes + 40 cache bytes + 7 bytes of launcher_state.json = 147, so the total
    // also counts files outside both parts.
    EXPECT_EQ(b.call("get_storage_usage").text, R"({"appDirectory":")" + b.data.string() +
                                                    R"(","totalBytes":147,"instancesBytes":100,"cacheBytes":40})");
}

}  // namespace
}  // namespace kelo::instances
