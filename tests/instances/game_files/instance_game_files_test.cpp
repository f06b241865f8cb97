/*
 * Tests write_game_files_of_instances, which writes servers.dat and options.txt into each folder
 * under the root's instances folder. A failure on one file is logged to stderr and the rest still
 * go ahead. Plain files are left alone, and without an instances folder nothing is created.
 */
#include <gtest/gtest.h>

#include "instances/game_files/instance_game_files.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(WriteGameFilesOfInstances, WritesBothFilesOfEveryFolderAndLogsAFailingOne) {
    TempDir dir;
    const fs::path instances = dir / "instances";
    fs::create_directories(instances / "a");
    // A folder nothing can be written in, not even by root.
    fs::create_directory_symlink("/sys", instances / "b");
    fs::create_directories(instances / "c");
    write_file(instances / "loose-file", "x");
    // A second name for c; its writes land in c and, as the line count below shows, log nothing.
    fs::create_directory_symlink(instances / "c", instances / "link-to-c");

    testing::internal::CaptureStderr();
    write_game_files_of_instances(dir.path());
    const std::string logged = testing::internal::GetCapturedStderr();

    for (const char* name : {"a", "c"}) {
        EXPECT_TRUE(fs::exists(instances / name / "servers.dat")) << name;
        // Every instance gets the same fixed options text.
        EXPECT_EQ(read_file(instances / name / "options.txt"), "lang:es_ec\nguiScale:2\nsoundCategory_music:0\n");
    }
    EXPECT_FALSE(fs::exists(instances / "b" / "servers.dat"));
    EXPECT_FALSE(fs::exists(instances / "b" / "options.txt"));
    EXPECT_NE(logged.find("[SERVERS] Error configurando servidor: "), std::string::npos) << logged;
    EXPECT_NE(logged.find("[OPTIONS] Error configurando opciones: "), std::string::npos) << logged;
    // Exactly two lines, one for each of b's files: nothing else logged, and the loose file was
    // not treated as a folder.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
    EXPECT_TRUE(fs::is_regular_file(instances / "loose-file"));
}

TEST(WriteGameFilesOfInstances, DoesNothingWithoutAnInstancesFolder) {
    TempDir dir;
    write_game_files_of_instances(dir.path());
    // Not even the instances folder is created.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace kelo::instances
