/*
 * Checks jar_main_class, which reads the Main-Class header from a jar's META-INF/MANIFEST.MF
 * entry.
 */
#include <gtest/gtest.h>

#include "install/libraries/installer_processors.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"
#include "support/two_way_zips.h"
#include "support/zip_builder.h"

namespace kelo::install {
namespace {

struct ManifestCase {
    const char* manifest;
    const char* main_class;  // null: refused
};

TEST(JarMainClass, ReadsTheMainClassLineOfTheManifest) {
    // The header must be spelled exactly. CRLF or bare LF line ends both work, the first of two
    // Main-Class lines wins, and a last line without a newline is still read.
    const ManifestCase cases[] = {
        {"Manifest-Version: 1.0\r\nMain-Class: a.b.Main\r\n\r\n", "a.b.Main"},
        {"Manifest-Version: 1.0\nMain-Class: a.b.Main\nMain-Class: c.D\n", "a.b.Main"},
        {"Main-Class: last.Line", "last.Line"},
        {"Manifest-Version: 1.0\r\nmain-class: lower.Case\r\n", nullptr},
        {"Manifest-Version: 1.0\r\n", nullptr},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::ZipBuilder().file("META-INF/MANIFEST.MF", c.manifest).write(dir / "p.jar");
        auto main_class = jar_main_class(dir / "p.jar");
        if (c.main_class) {
            ASSERT_THAT(main_class, IsOk());
            EXPECT_EQ(*main_class, c.main_class);
        } else {
            EXPECT_FALSE(main_class) << c.manifest;
        }
    }
    test::TempDir dir;
    test::ZipBuilder().file("other.txt", "x").write(dir / "bare.jar");
    // A jar with no manifest entry is refused too.
    EXPECT_FALSE(jar_main_class(dir / "bare.jar"));
}

// The manifest that decides which class runs is the one zip tools list, or none.
TEST(JarMainClass, ReadsNoManifestOfAJarThatReadsTwoWays) {
    const auto jars = test::two_way_zips(
        {{"a/Good.class", "good"}}, {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: evil.Main\r\n"},
        "META-INF/MANIFEST.MX");
    for (const auto& [label, bytes] : jars) {
        test::TempDir dir;
        test::write_file(dir / "p.jar", bytes);
        // Each jar reads one way to some zip readers and another way to others, and none of them
        // yields a main class.
        EXPECT_FALSE(jar_main_class(dir / "p.jar")) << label;
    }
    for (const auto& [label, bytes] :
         test::tool_zips({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: good.Main\r\n"}})) {
        test::TempDir dir;
        test::write_file(dir / "p.jar", bytes);
        auto main_class = jar_main_class(dir / "p.jar");
        ASSERT_THAT(main_class, IsOk()) << label;
        EXPECT_EQ(*main_class, "good.Main") << label;
    }
}

}  // namespace
}  // namespace kelo::install
