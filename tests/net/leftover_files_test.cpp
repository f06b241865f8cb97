/*
 * Checks which folder entries count as leftover temporary files of a target name, and that
 * LeftoverFiles scans a folder once and hands out each target's leftovers a single time.
 */
#include <gtest/gtest.h>

#include "net/leftover_files.h"
#include "support/temp_dir.h"

namespace kelo::net {
namespace {

TEST(LeftoverFiles, NamesOfTemporaryFiles) {
    struct Case {
        const char* entry;
        const char* name;
        bool leftover;
    };
    // A leftover is a dot, the target name, a dot, a lower-case tag such as 0123abcd, then .part.
    // A missing leading dot, another name, a middle that is not a tag, or an empty name each fail.
    for (const Case& c : std::initializer_list<Case>{
             {".x.0123abcd.part", "x", true},
             {".lib-1.2.jar.89efcdab.part", "lib-1.2.jar", true},
             {".x.0123ABCD.part", "x", false},  // the tags are lower-case
             {".x.notatag.part", "x", false},
             {".y.0123abcd.part", "x", false},
             {"x.0123abcd.part", "x", false},
             {"..0123abcd.part", "", false},
         })
        EXPECT_EQ(is_leftover_of(c.entry, c.name), c.leftover) << c.entry;
}

TEST(LeftoverFiles, OneScanAnswersEveryTargetOfAFolderOnce) {
    test::TempDir dir;
    for (const char* name : {".a.0123abcd.part", ".a.89efcdab.part", ".b.0123abcd.part", ".c.bad.part"})
        test::write_file(dir / name, "left");
    LeftoverFiles leftovers;
    EXPECT_EQ(leftovers.take(dir / "a").size(), 2u);
    // This file is written after the first take, so its absence from b's answer shows the folder
    // was scanned only on that first take.
    test::write_file(dir / ".b.fedcba98.part", "after the scan");
    EXPECT_EQ(leftovers.take(dir / "b"), (std::vector<std::filesystem::path>{dir / ".b.0123abcd.part"}));
    EXPECT_TRUE(leftovers.take(dir / "a").empty());
    EXPECT_TRUE(leftovers.take(dir / "c").empty());
}

}  // namespace
}  // namespace kelo::net
