#include <gtest/gtest.h>

#include "install/libraries/installer_processors.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::install {
namespace {

struct ManifestCase {
    const char* manifest;
    const char* main_class;  // null: refused
};

TEST(JarMainClass, ReadsTheMainClassLineOfTheManifest) {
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
    EXPECT_FALSE(jar_main_class(dir / "bare.jar"));
}

}  // namespace
}  // namespace kelo::install
