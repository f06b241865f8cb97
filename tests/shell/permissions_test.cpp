/*
 * Checks the permission model. resolve_permissions turns the catalogue and a capability's
 * identifiers into a PermissionTable of grants and denials for one window. check_command decides a
 * command key against that table by window and execution context. opener_url_allowed applies the
 * opener's URL scope, and glob_match does star matching. Most tests share the table resolved from
 * the main window capability through main_table.
 */
#include <gtest/gtest.h>

#include "shell/permissions.h"

namespace kelo::shell {
namespace {

// A failed resolution is reported as a test failure, not thrown.
PermissionTable main_table() {
    auto table = resolve_permissions(permission_catalogue(), main_window_capability(), "main");
    EXPECT_TRUE(table) << (table ? "" : table.error());
    return std::move(*table);
}

TEST(PermissionTable, GrantsTheHundredAndEightKeysToTheMainWindowOnly) {
    const PermissionTable table = main_table();
    EXPECT_EQ(table.grants.size(), 108u);  // the shell's 105 and the account link's token commands
    // Every granted key starts with "plugin:" and has exactly one grant, to window "main" and
    // local pages only.
    for (const auto& [key, grants] : table.grants) {
        EXPECT_EQ(key.substr(0, 7), "plugin:") << key;
        ASSERT_EQ(grants.size(), 1u) << key;
        EXPECT_EQ(grants[0].window, "main") << key;
        EXPECT_EQ(grants[0].context, ExecutionContext::local) << key;
    }
    // The main window capability denies nothing.
    EXPECT_TRUE(table.denied.empty());
}

struct KeyCase {
    std::string_view key;
    bool allowed;
};

TEST(CheckCommand, LetsThroughWhatTheCapabilityGrants) {
    const PermissionTable table = main_table();
    // Grants are per command: toggle_maximize is allowed but maximize is not. A key without the
    // "plugin:" prefix, or with an empty command after the bar, is refused.
    const KeyCase cases[] = {
        // what the interface uses
        {"plugin:window|minimize", true},
        {"plugin:window|toggle_maximize", true},
        {"plugin:window|close", true},
        {"plugin:window|start_dragging", true},
        {"plugin:window|internal_toggle_maximize", true},
        {"plugin:window|set_decorations", true},
        {"plugin:account-link|get_token", true},
        {"plugin:account-link|set_token", true},
        {"plugin:account-link|delete_token", true},
        {"plugin:account-link|list_tokens", false},
        {"plugin:webview|set_webview_zoom", true},
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:opener|open_url", true},
        {"plugin:updater|check", true},
        {"plugin:updater|download_and_install", true},
        {"plugin:process|restart", true},
        // from the default sets
        {"plugin:app|version", true},
        {"plugin:menu|set_as_help_menu_for_nsapp", true},
        {"plugin:path|resolve_directory", true},
        {"plugin:tray|set_show_menu_on_left_click", true},
        {"plugin:resources|close", true},
        {"plugin:opener|reveal_item_in_dir", true},
        // refused
        {"plugin:window|set_size", false},
        {"plugin:window|set_title", false},
        {"plugin:window|maximize", false},
        {"plugin:process|exit", false},
        {"plugin:deep-link|get_current", false},
        {"plugin:deep-link|register", false},
        {"plugin:deep-link|is_registered", false},
        {"plugin:opener|open_path", false},
        {"plugin:webview|create_webview_window", false},
        {"plugin:shell|execute", false},
        {"plugin:window|", false},
        {"get_launcher_state", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_command(table, c.key, "main", ExecutionContext::local).ok(), c.allowed) << c.key;
}

TEST(CheckCommand, RefusesOtherWindowsAndRemotePages) {
    const PermissionTable table = main_table();
    // The same key is refused for another window, and on the next line for a remote page, so a
    // grant binds both window and context.
    EXPECT_FALSE(check_command(table, "plugin:window|minimize", "popup", ExecutionContext::local));
    EXPECT_FALSE(check_command(table, "plugin:window|minimize", "main", ExecutionContext::remote));
    auto refused = check_command(table, "plugin:process|exit", "main", ExecutionContext::local);
    ASSERT_FALSE(refused);
    // The error text is the key followed by " not allowed".
    EXPECT_EQ(refused.error(), "plugin:process|exit not allowed");
}

TEST(CheckCommand, ADenyWinsOverAGrant) {
    PermissionCatalogue catalogue = permission_catalogue();
    // Allowing and denying minimize in one capability leaves minimize refused.
    auto table = resolve_permissions(catalogue, {"core:window:allow-minimize", "core:window:deny-minimize"}, "main");
    ASSERT_TRUE(table);
    EXPECT_FALSE(check_command(*table, "plugin:window|minimize", "main", ExecutionContext::local));
}

TEST(ResolvePermissions, FailsOnUnknownPermissions) {
    // An unknown command in a known group, an unknown group, and an identifier without a colon all
    // make resolution fail.
    EXPECT_FALSE(resolve_permissions(permission_catalogue(), {"core:window:allow-fly"}, "main"));
    EXPECT_FALSE(resolve_permissions(permission_catalogue(), {"nothing:default"}, "main"));
    EXPECT_FALSE(resolve_permissions(permission_catalogue(), {"nocolon"}, "main"));
}

TEST(PermissionCatalogue, HasFifteenGroupsWithAllowAndDenyPerCommand) {
    const PermissionCatalogue catalogue = permission_catalogue();
    EXPECT_EQ(catalogue.groups.size(), 15u);  // the shell's fourteen and "account-link"
    // Groups are looked up by their full prefixed name, and each command has an "allow-" and a
    // "deny-" identifier.
    const PermissionGroup* window = catalogue.group("core:window");
    ASSERT_NE(window, nullptr);
    bool allow = false, deny = false;
    for (const auto& p : window->permissions) {
        allow = allow || p.identifier == "allow-toggle-maximize";
        deny = deny || p.identifier == "deny-toggle-maximize";
    }
    EXPECT_TRUE(allow && deny);
    // The "core" group's default set begins with the path group's default.
    EXPECT_EQ(catalogue.group("core")->default_set.front(), "core:path:default");
}

struct UrlCase {
    std::string_view url;
    bool allowed;
};

TEST(OpenerScope, AllowsWebMailAndPhoneAddressesOnly) {
    const PermissionTable table = main_table();
    // Only http, https, mailto and tel addresses pass. File URLs, bare paths, javascript, the
    // app's own scheme, ftp and the empty string are refused.
    const UrlCase cases[] = {
        {"https://kelolauncher.com/news", true},
        {"http://example.org", true},
        {"mailto:help@example.org", true},
        {"tel:+34600000000", true},
        {"file:///etc/passwd", false},
        {"/home/user/.kelo", false},
        {"javascript:alert(1)", false},
        {"kelo-launcher://auth", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(opener_url_allowed(table, c.url), c.allowed) << c.url;
}

struct GlobCase {
    std::string_view pattern, text;
    bool match;
};

TEST(GlobMatch, MatchesStarsAgainstAnyRun) {
    const GlobCase cases[] = {
        {"main", "main", true},     {"main", "main2", false},   {"*", "", true},
        {"m*n", "main", true},      {"m*n", "mai", false},      {"https://*", "https://", true},
        {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace kelo::shell
