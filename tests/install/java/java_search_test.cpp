/*
 * Tests how Java installations are searched for and listed. A JavaSearch holds JAVA_HOME, system
 * and user folders, the data folder with its downloaded runtimes, and a search path.
 * system_java_search builds one from environment variables. find_file_named walks a folder for a
 * file. detect_java_installations probes each java it finds and returns each runtime once with its
 * version line, sorted by that line.
 */
#include <gtest/gtest.h>

#include "install/java/java_installations.h"
#include "install/java/java_search.h"
#include "support/fake_java.h"
#include "support/map_environment.h"
#include "support/temp_dir.h"

namespace kelo::install {

// Lets GoogleTest print an installation as its path and version in failure messages.
void PrintTo(const JavaInstallation& java, std::ostream* out) { *out << java.path << " = " << java.version; }

namespace {

using test::TempDir;
using test::write_fake_runtime;
using test::write_file;

// A search that sees only the test's folders.
JavaSearch private_search(const TempDir& dir) {
    JavaSearch search;
    search.data_dir = dir / "data";
    search.path = (dir / "no-path").string();
    return search;
}

TEST(FindFileNamed, ReturnsOnlyFilesAndSearchesFolders) {
    TempDir dir;
    write_file(dir / "a" / "java" / "readme", "a folder named java");
    write_file(dir / "a" / "java" / "deeper" / "java", "the file");
    // A folder named java is not a match; the walk goes on into it and finds the file below.
    auto found = find_file_named(dir.path(), "java");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dir / "a" / "java" / "deeper" / "java");
    // Matching is case sensitive, and a missing root gives nullopt rather than an error.
    EXPECT_EQ(find_file_named(dir.path(), "Java"), std::nullopt);
    EXPECT_EQ(find_file_named(dir / "missing", "java"), std::nullopt);
}

TEST(SystemJavaSearch, MapsTheEnvironment) {
    test::MapEnvironment environment({{"JAVA_HOME", "/jdk"}, {"HOME", "/home/p"}, {"PATH", "/usr/bin"}});
    auto search = system_java_search(environment, "/data");
    EXPECT_EQ(search.java_home, "/jdk");
    // The system folders are fixed, and the user folder is .jdks under HOME.
    EXPECT_EQ(search.system_folders, (std::vector<std::filesystem::path>{"/usr/lib/jvm", "/opt"}));
    EXPECT_EQ(search.user_folders, (std::vector<std::filesystem::path>{"/home/p/.jdks"}));
    EXPECT_EQ(search.path, "/usr/bin");

    // A JAVA_HOME with a stray byte and a relative HOME are both dropped, and with no PATH set the
    // path is nullopt.
    test::MapEnvironment bad({{"JAVA_HOME", "/jdk\xff"}, {"HOME", "relative"}});
    auto without = system_java_search(bad, "/data");
    EXPECT_EQ(without.java_home, std::nullopt);
    EXPECT_TRUE(without.user_folders.empty());
    EXPECT_EQ(without.path, std::nullopt);
}

TEST(DetectJavaInstallations, NothingAnywhereGivesAnEmptyList) {
    TempDir dir;
    auto search = private_search(dir);
    search.system_folders = {dir / "jvm"};
    EXPECT_TRUE(detect_java_installations(search).empty());
}

TEST(DetectJavaInstallations, ListsEachRuntimeOnceSortedByItsVersionLine) {
    TempDir dir;
    auto search = private_search(dir);
    search.system_folders = {dir / "jvm", dir / "opt"};
    search.user_folders = {dir / "home" / ".jdks"};
    // JAVA_HOME names a runtime that the folder walk finds again: listed once, as JAVA_HOME.
    write_fake_runtime(dir / "jvm" / "jdk-21", "21.0.2");
    search.java_home = (dir / "jvm" / "jdk-21").string();
    // A JDK 8 with its nested runtime gives two entries with the same line.
    write_fake_runtime(dir / "opt" / "jdk8", "1.8.0_391");
    write_fake_runtime(dir / "opt" / "jdk8" / "jre", "1.8.0_391");
    // Four levels below the folder is walked, five is not.
    write_fake_runtime(dir / "home" / ".jdks" / "a" / "b" / "c" / "jdk-17", "17.0.9");
    write_fake_runtime(dir / "home" / ".jdks" / "a" / "b" / "c" / "d" / "jdk-11", "11.0.2");
    // Downloaded runtimes are listed like installed ones.
    write_fake_runtime(search.data_dir / "jre" / "25" / "jdk-25-jre", "25.0.1");
    // A program that fails its probe is left out.
    write_fake_runtime(dir / "jvm" / "broken", "19.0.1", 1);
    // A link to a listed runtime is the same runtime.
    std::filesystem::create_directory_symlink(dir / "jvm" / "jdk-21", dir / "jvm" / "default-java");

    auto found = detect_java_installations(search);
    // The line each fake runtime is expected to report, so expected entries differ only in the
    // version.
    const auto line = [](std::string_view version) {
        return "openjdk version \"" + std::string(version) + "\" 2024-01-16";
    };
    // Sorting is by the line's text, so 1.8.0_391 sorts before 17.0.9. The link, the broken
    // runtime and jdk-11 do not appear, and jdk-21 is listed once.
    const std::vector<JavaInstallation> expected = {
        {(dir / "opt" / "jdk8" / "bin" / "java").string(), line("1.8.0_391")},
        {(dir / "opt" / "jdk8" / "jre" / "bin" / "java").string(), line("1.8.0_391")},
        {(dir / "home" / ".jdks" / "a" / "b" / "c" / "jdk-17" / "bin" / "java").string(), line("17.0.9")},
        {(dir / "jvm" / "jdk-21" / "bin" / "java").string(), line("21.0.2")},
        {(search.data_dir / "jre" / "25" / "jdk-25-jre" / "bin" / "java").string(), line("25.0.1")},
    };
    EXPECT_EQ(found, expected);
}

TEST(DetectJavaInstallations, ListsTheSearchPathsJavaAsABareName) {
    TempDir dir;
    auto search = private_search(dir);
    write_fake_runtime(dir / "tools", "21.0.2");
    search.path = (dir / "tools" / "bin").string();
    // This program prints no marker and exits zero; it is still listed, with an empty line.
    test::write_fake_java(dir / "jvm" / "odd" / "bin" / "java", {"", "no marker\n", 0});
    search.system_folders = {dir / "jvm"};

    auto found = detect_java_installations(search);
    // The empty line sorts first, and the search path's java is listed under the bare name.
    const std::vector<JavaInstallation> expected = {
        {(dir / "jvm" / "odd" / "bin" / "java").string(), ""},
        {"java", "openjdk version \"21.0.2\" 2024-01-16"},
    };
    EXPECT_EQ(found, expected);
    // to_json gives an object with path and version keys, quotes escaped.
    EXPECT_EQ(to_json(found.back()).dump(), R"({"path":"java","version":"openjdk version \"21.0.2\" 2024-01-16"})");
}

}  // namespace
}  // namespace kelo::install
