/*
 * Table-driven checks of two path rules. entry_components either splits an entry name into folder
 * components or refuses it. check_link_target accepts a link target only if, resolved from the
 * link's folder, it stays under the extraction root.
 */
#include <gtest/gtest.h>

#include "archive/entry_path.h"

namespace kelo::archive {
namespace {

struct ComponentsCase {
    const char* name;
    std::vector<std::string> parts;  // empty with `refused` set means refused
    bool refused = false;
};

TEST(EntryComponents, SplitsSafeNamesAndRefusesTheRest) {
    // Both separators count, and '.' and empty components are dropped. '..' is refused only as a
    // whole component, and a drive prefix or leading separator is refused too. An empty name
    // yields no parts rather than a refusal.
    const ComponentsCase cases[] = {
        {"a.txt", {"a.txt"}},
        {"mods/a.jar", {"mods", "a.jar"}},
        {"./mods//a.jar", {"mods", "a.jar"}},
        {"dir/", {"dir"}},
        {"win\\style\\name.txt", {"win", "style", "name.txt"}},
        {"..hidden/x..y", {"..hidden", "x..y"}},
        {"mods/a:b", {"mods", "a:b"}},
        {"", {}},
        {"/etc/passwd", {}, true},
        {"\\\\server\\share", {}, true},
        {"..", {}, true},
        {"a/../b", {}, true},
        {"a\\..\\b", {}, true},
        {"C:\\Windows", {}, true},
        {"z:name", {}, true},
    };
    for (const auto& c : cases) {
        auto parts = entry_components(c.name);
        // !parts is true exactly when the name is refused, so it must match each case's flag.
        EXPECT_EQ(!parts, c.refused) << c.name;
        if (parts) {
            EXPECT_EQ(*parts, c.parts) << c.name;
        }
    }
}

struct LinkCase {
    std::vector<std::string> link;
    const char* target;
    bool allowed;
};

TEST(CheckLinkTarget, AllowsOnlyTargetsBelowTheRoot) {
    // Targets resolve from the link's parent. For a/b/c, two '..' reach the root and a third
    // leaves it; an empty target is refused.
    const LinkCase cases[] = {
        {{"bin", "java"}, "java.real", true},
        {{"bin", "java"}, "../lib/java", true},
        {{"a", "b", "c"}, "../../x", true},
        {{"a", "b", "c"}, "../../../x", false},
        {{"link"}, ".", true},
        {{"link"}, "..", false},
        {{"link"}, "x/../..", false},
        {{"link"}, "/etc", false},
        {{"link"}, "C:\\Windows", false},
        {{"link"}, "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(check_link_target("name", c.link, c.target).ok(), c.allowed) << c.target;
}

}  // namespace
}  // namespace kelo::archive
