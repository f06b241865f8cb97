/*
 * Checks how a library list becomes classpath entries under the root's libraries folder, and how
 * they are joined.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "install/libraries/classpath.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

TEST(BuildClasspath, ListsPresentAllowedLibrariesOnce) {
    test::TempDir root;
    const auto libs = root / "libraries";
    for (const char* file : {"a/one/1/one-1.jar", "b/two/2/two-2.jar", "c/three/3/three-3.jar", "d/mac/1/mac-1.jar"})
        test::write_file(libs / file, "jar");
    // Names are group:artifact:version and map to group/artifact/version/artifact-version.jar.
    // Entries may be objects or bare strings, and the bare 42 is skipped.
    const Json entries = Json::parse(R"([
        {"name":"a:one:1"},
        "b:two:2",
        {"name":"missing:lib:1"},
        {"name":"a:one:1"},
        {"name":"d:mac:1","rules":[{"action":"allow","os":{"name":"osx"}}]},
        {"name":"c:three:3"},
        42
    ])");
    auto paths = build_classpath(root.path(), entries);
    ASSERT_THAT(paths, IsOk());
    const std::vector<std::string> expected = {(libs / "a/one/1/one-1.jar").string(),
                                               (libs / "b/two/2/two-2.jar").string(),
                                               (libs / "c/three/3/three-3.jar").string()};
    // Missing files, the repeated a:one:1 and the library allowed only on osx are left out, and
    // order follows the list.
    EXPECT_EQ(*paths, expected);
    EXPECT_EQ(join_classpath(*paths), expected[0] + ":" + expected[1] + ":" + expected[2]);
}

TEST(BuildClasspath, RefusesMalformedAndUnsafeNames) {
    test::TempDir root;
    // A non-string name fails the whole call, and a .. component is refused with the full name in
    // the error.
    EXPECT_FALSE(build_classpath(root.path(), Json::parse(R"([{"name":5}])")));
    auto unsafe = build_classpath(root.path(), Json::parse(R"(["x:..:1"])"));
    ASSERT_THAT(unsafe, FailsWith("Unsafe library name: x:..:1"));
}

}  // namespace
}  // namespace kelo::install
