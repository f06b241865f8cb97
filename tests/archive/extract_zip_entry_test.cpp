/*
 * Tests extract_zip_entry against one built jar: a named file entry is copied to a new nested path
 * with no temporary files left behind, a name with other letter case counts as absent and writes
 * nothing, a directory entry becomes a directory, and a missing archive succeeds only when the
 * target already exists.
 */
#include <gtest/gtest.h>

#include "archive/extract_zip_entry.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::archive {
namespace {

TEST(ExtractZipEntry, CopiesOnlyTheNamedEntryAndLeavesAnExistingTarget) {
    test::TempDir dir;
    test::ZipBuilder()
        .file("version.json", "{}")
        .file("data/client.lzma", "patches")
        .directory("maps/")
        .write(dir / "installer.jar");
    ASSERT_TRUE(extract_zip_entry(dir / "installer.jar", "data/client.lzma", dir / "out/deep/client.lzma"));
    EXPECT_EQ(test::read_file(dir / "out/deep/client.lzma"), "patches");
    EXPECT_TRUE(test::temporary_files_below(dir.path()).empty());

    // The lookup is case-sensitive: "Version.json" matches nothing, yet the call still reports
    // success.
    ASSERT_TRUE(extract_zip_entry(dir / "installer.jar", "Version.json", dir / "absent.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.json"));

    ASSERT_TRUE(extract_zip_entry(dir / "installer.jar", "maps/", dir / "maps"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "maps"));

    test::write_file(dir / "kept.json", "mine");
    // A missing archive is not an error while the target exists, and the existing file is left
    // untouched.
    ASSERT_TRUE(extract_zip_entry(dir / "no-such-archive.jar", "version.json", dir / "kept.json"));
    EXPECT_EQ(test::read_file(dir / "kept.json"), "mine");
    EXPECT_FALSE(extract_zip_entry(dir / "no-such-archive.jar", "version.json", dir / "new.json"));
}

}  // namespace
}  // namespace kelo::archive
