/*
 * Checks maven_path. It turns group:artifact:version[:classifier][@extension] into a relative
 * repository path. Dots in the group become folders. The file is named
 * artifact-version[-classifier] with jar as the default extension.
 */
#include <gtest/gtest.h>

#include "install/libraries/maven_path.h"
#include "support/result_matchers.h"

namespace kelo::install {
namespace {

struct PathCase {
    std::string_view coordinate;
    std::string_view expected;
};

TEST(MavenPath, TurnsCoordinatesIntoMavenLayoutPaths) {
    // The five-part case shows that a field after the classifier is ignored.
    const PathCase cases[] = {
        {"org.lwjgl:lwjgl:3.3.1", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"},
        {"org.lwjgl:lwjgl:3.3.1:natives-windows", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
        {"a:b:c@zip", "a/b/c/b-c.zip"},
        {"a:b:c:d@txt", "a/b/c/b-c-d.txt"},
        {"a.b.c:d:e:f:g", "a/b/c/d/e/d-e-f.jar"},
        {"net.minecraftforge:forge:1.20.1-47.3.0:universal",
         "net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-universal.jar"},
        {"de.oceanlabs.mcp:mcp_config:1.20.1@zip", "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip"},
    };
    for (const auto& c : cases) {
        auto path = maven_path(c.coordinate);
        ASSERT_TRUE(path) << c.coordinate << ": " << path.error();
        EXPECT_EQ(*path, c.expected) << c.coordinate;
    }
}

// A part that is or contains "..", or starts with a dot, is refused. So is any slash, backslash or
// control byte, including in the extension. Each gets the "Unsafe" message naming the whole
// coordinate.
TEST(MavenPath, RefusesCoordinatesThatCouldLeaveTheLibrariesFolder) {
    const std::string_view unsafe[] = {
        "..:b:c",   "a..b:c:d", "a:..:c",   "a:b:..",    "a:b:c:../x",
        "a:b:c@/x", "a/b:c:d",  "a:b:c\\d", "a:b\x01:c", ".a:b:c",
    };
    for (const auto coordinate : unsafe) {
        auto path = maven_path(coordinate);
        ASSERT_FALSE(path) << coordinate << " gave " << *path;
        EXPECT_EQ(path.error(), "Unsafe library name: " + std::string(coordinate));
    }
    // Fewer than three parts gives the separate "Invalid" error.
    auto short_name = maven_path("a:b");
    ASSERT_THAT(short_name, FailsWith("Invalid library name: a:b"));
}

}  // namespace
}  // namespace kelo::install
