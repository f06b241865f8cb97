/*
 * Tests the path helpers used when entry names or request subpaths become real paths, all reading
 * names by the Windows rules. safe_join_entry joins a name under a base or returns a failure text.
 * is_accepted_subpath screens request subpaths. lies_below compares paths by whole components.
 */
#include <gtest/gtest.h>

#include "instances/files/safe_join_entry.h"
#include "instances/files/windows_path.h"

namespace kelo::instances {
namespace {

TEST(SafeJoinEntry, ReadsNamesWithTheWindowsRules) {
    struct Case {
        const char* name;
        const char* joined;  // below /base, or the failure text
        bool ok;
    };
    const Case cases[] = {
        {"a.txt", "/base/a.txt", true},
        {"cfg/b.txt", "/base/cfg/b.txt", true},
        {"cfg\\b.txt", "/base/cfg/b.txt", true},
        {"./a//b", "/base/a/b", true},
        {"a..b.txt", "/base/a..b.txt", true},
        {"", "/base", true},
        {"C:\\evil.txt", "Invalid archive entry: absolute path 'C:\\evil.txt'", false},
        {"c:/evil.txt", "Invalid archive entry: absolute path 'c:/evil.txt'", false},
        {"\\\\server\\share\\x", "Invalid archive entry: absolute path '\\\\server\\share\\x'", false},
        {"//server/share/x", "Invalid archive entry: absolute path '//server/share/x'", false},
        {"C:evil.txt", "Path traversal detected in archive entry: 'C:evil.txt'", false},
        {"/etc/passwd", "Path traversal detected in archive entry: '/etc/passwd'", false},
        {"\\evil.txt", "Path traversal detected in archive entry: '\\evil.txt'", false},
        {"../evil.txt", "Path traversal detected in archive entry: '../evil.txt'", false},
        {"overrides/../evil.txt", "Path traversal detected in archive entry: 'overrides/../evil.txt'", false},
        {"a\\..\\..\\evil.txt", "Path traversal detected in archive entry: 'a\\..\\..\\evil.txt'", false},
        {"..", "Path traversal detected in archive entry: '..'", false},
        {"cfg/a\x01.txt", "Invalid archive entry: control character in 'cfg/a\\u0001.txt'", false},
        {"cfg/a\xc2\x85.txt", "Invalid archive entry: control character in 'cfg/a\\u0085.txt'", false},
        {"../a\n", "Path traversal detected in archive entry: '../a\\u000a'", false},
    };
    for (const auto& c : cases) {
        auto joined = safe_join_entry("/base", c.name);
        ASSERT_EQ(joined.ok(), c.ok) << c.name;
        EXPECT_EQ(c.ok ? joined->string() : joined.error(), c.joined) << c.name;
    }
}

TEST(AcceptedSubpath, RefusesDotsRootsAndPrefixes) {
    // Unlike safe_join_entry, any ".." at all is refused, even inside a name such as a..b.txt; an
    // empty subpath is accepted.
    for (const char* good : {"", "mods/a.jar", "config\\x.toml", "a.b"})
        EXPECT_TRUE(is_accepted_subpath(good)) << good;
    for (const char* bad : {"config/a..b.txt", "..", "/abs", "\\abs", "C:x", "C:\\x", "\\\\srv\\share", "mods/../x"})
        EXPECT_FALSE(is_accepted_subpath(bad)) << bad;
}

// /baseline does not lie below /base, a base lies below itself, and ".." is not resolved into an
// accepted path.
TEST(LiesBelow, ComparesWholeComponents) {
    EXPECT_TRUE(lies_below("/base", "/base/a"));
    EXPECT_TRUE(lies_below("/base/", "/base/a"));
    EXPECT_TRUE(lies_below("/base", "/base"));
    EXPECT_FALSE(lies_below("/base", "/baseline/a"));
    EXPECT_FALSE(lies_below("/base", "/base/../x"));
}

}  // namespace
}  // namespace kelo::instances
