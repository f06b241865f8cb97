/*
 * Builds the fixed table of permission groups that resolve_permissions later expands, plus the
 * capability list of the main window. Most groups come from command_group, which turns each
 * command name into an "allow-" and a "deny-" permission and puts the allow form of the default
 * commands into the group's default set. The "core" group holds no permissions of its own, only
 * qualified default names that point into the other core groups. The opener group adds a URL scope
 * permission by hand. The catalogue is built afresh on each call.
 */
#include "shell/permission_catalogue.h"

#include <initializer_list>

namespace kelo::shell {

namespace {

// Turns underscores into hyphens for permission identifiers, so "emit_to" becomes "emit-to"; the
// command names stored in allow and deny keep their underscores.
std::string kebab(std::string name) {
    for (char& c : name)
        if (c == '_') c = '-';
    return name;
}

// A group whose commands each get "allow-" and "deny-"; the default set allows `defaults`.
PermissionGroup command_group(std::string name, std::initializer_list<const char*> defaults,
                              std::initializer_list<const char*> others) {
    // The permission list starts empty, and default_set only ever receives local identifiers here,
    // such as "allow-version".
    PermissionGroup group{std::move(name), {}, {}};
    // Each command yields two permissions in this order: for "emit_to", "allow-emit-to" with allow
    // {"emit_to"} and "deny-emit-to" with deny {"emit_to"}, both without scope.
    auto add = [&](const char* command) {
        group.permissions.push_back({"allow-" + kebab(command), {command}, {}, {}});
        group.permissions.push_back({"deny-" + kebab(command), {}, {command}, {}});
    };
    for (const char* c : defaults) {
        add(c);
        // Only default commands enter the default set, so "<group>:default" grants these and never
        // the commands in `others`.
        group.default_set.push_back("allow-" + kebab(c));
    }
    // Commands in `others` can still be granted one by one, as "core:window:allow-minimize" does.
    for (const char* c : others) add(c);
    return group;
}

}  // namespace

// Linear search by exact name that returns the first match or nullptr; the pointer stays valid
// only while `groups` is neither changed nor destroyed.
const PermissionGroup* PermissionCatalogue::group(const std::string& name) const {
    for (const auto& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

PermissionCatalogue permission_catalogue() {
    PermissionCatalogue catalogue;
    auto& groups = catalogue.groups;

    // The "core" group has no permissions, and its default set uses qualified names, so
    // "core:default" expands to the defaults of the nine core groups below. Each of these names
    // must match a group in this catalogue, or resolving fails.
    groups.push_back({"core",
                      {},
                      {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                       "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                       "core:tray:default"}});
    // For core:app, the read-only queries and the listener calls are defaults; showing, hiding,
    // theme and data-store changes each need their own allow- entry.
    groups.push_back(command_group("core:app",
                                   {"version", "name", "shell_version", "identifier", "bundle_type",
                                    "register_listener", "remove_listener", "supports_multiple_windows"},
                                   {"default_window_icon", "app_show", "app_hide", "set_app_theme",
                                    "fetch_data_store_identifiers", "remove_data_store", "set_dock_visibility"}));
    groups.push_back(command_group("core:event", {"listen", "unlisten", "emit", "emit_to"}, {}));
    groups.push_back(command_group("core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}));
    groups.push_back(command_group("core:menu",
                                   {"new",
                                    "append",
                                    "prepend",
                                    "insert",
                                    "remove",
                                    "remove_at",
                                    "items",
                                    "get",
                                    "popup",
                                    "create_default",
                                    "set_as_app_menu",
                                    "set_as_window_menu",
                                    "text",
                                    "set_text",
                                    "is_enabled",
                                    "set_enabled",
                                    "set_accelerator",
                                    "set_as_windows_menu_for_nsapp",
                                    "set_as_help_menu_for_nsapp",
                                    "is_checked",
                                    "set_checked",
                                    "set_icon"},
                                   {}));
    groups.push_back(command_group(
        "core:path",
        {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}, {}));
    groups.push_back(command_group("core:resources", {"close"}, {}));
    groups.push_back(command_group(
        "core:tray",
        {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
         "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"},
        {}));
    // For webviews only the queries and the devtools toggle are defaults; creating, moving,
    // resizing or closing a webview must be granted by name.
    groups.push_back(command_group(
        "core:webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
        {"create_webview", "create_webview_window", "webview_close", "set_webview_size", "set_webview_position",
         "set_webview_focus", "set_webview_zoom", "webview_hide", "webview_show", "set_webview_background_color",
         "clear_all_browsing_data", "reparent"}));
    // For windows the defaults are queries plus internal_toggle_maximize; every call that changes
    // a window sits in the second list.
    groups.push_back(command_group("core:window", {"get_all_windows",    "scale_factor",
                                                   "inner_position",     "outer_position",
                                                   "inner_size",         "outer_size",
                                                   "is_fullscreen",      "is_minimized",
                                                   "is_maximized",       "is_focused",
                                                   "is_decorated",       "is_resizable",
                                                   "is_maximizable",     "is_minimizable",
                                                   "is_closable",        "is_visible",
                                                   "is_enabled",         "title",
                                                   "current_monitor",    "primary_monitor",
                                                   "monitor_from_point", "available_monitors",
                                                   "cursor_position",    "theme",
                                                   "is_always_on_top",   "activity_name",
                                                   "scene_identifier",   "internal_toggle_maximize"},
                                   {"create",
                                    "center",
                                    "request_user_attention",
                                    "set_enabled",
                                    "set_resizable",
                                    "set_maximizable",
                                    "set_minimizable",
                                    "set_closable",
                                    "set_title",
                                    "maximize",
                                    "unmaximize",
                                    "minimize",
                                    "unminimize",
                                    "show",
                                    "hide",
                                    "close",
                                    "destroy",
                                    "set_decorations",
                                    "set_shadow",
                                    "set_always_on_top",
                                    "set_always_on_bottom",
                                    "set_content_protected",
                                    "set_size",
                                    "set_min_size",
                                    "set_max_size",
                                    "set_position",
                                    "set_fullscreen",
                                    "set_focus",
                                    "set_skip_taskbar",
                                    "set_cursor_grab",
                                    "set_cursor_visible",
                                    "set_cursor_icon",
                                    "set_cursor_position",
                                    "set_ignore_cursor_events",
                                    "start_dragging",
                                    "start_resize_dragging",
                                    "set_progress_bar",
                                    "set_icon",
                                    "set_title_bar_style",
                                    "set_theme",
                                    "toggle_maximize"}));
    // Group names without "core:" keep their full name as the plugin name, so the keys look like
    // "plugin:deep-link|get_current".
    groups.push_back(command_group("deep-link", {"get_current"}, {"register", "unregister", "is_registered"}));

    // opener:default grants open_url and reveal_item_in_dir but not open_path, and it also grants
    // the URL scope added below.
    PermissionGroup opener = command_group("opener", {"open_url", "reveal_item_in_dir"}, {"open_path"});
    Permission default_urls{"allow-default-urls", {}, {}, {}};
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"})
        default_urls.scope_allow.push_back(Json{{"url", url}});
    opener.permissions.push_back(std::move(default_urls));
    // This scope permission carries no commands, so resolving it only adds entries to the opener
    // scope table.
    opener.default_set.push_back("allow-default-urls");
    groups.push_back(std::move(opener));

    // process:default would grant both exit and restart.
    groups.push_back(command_group("process", {"exit", "restart"}, {}));
    groups.push_back(command_group("updater", {"check", "download", "install", "download_and_install"}, {}));
    // The interface's account-link token in the credential store.
    groups.push_back(command_group("account-link", {"get_token", "set_token", "delete_token"}, {}));
    return catalogue;
}

// The main window gets the core defaults, six named window and webview calls from the non-default
// lists, and the opener, updater and account-link defaults. From process it gets only restart,
// because process:default is not listed, so exit is never granted.
std::vector<std::string> main_window_capability() {
    return {"core:default",
            "core:window:allow-minimize",
            "core:window:allow-close",
            "core:window:allow-toggle-maximize",
            "core:window:allow-start-dragging",
            "core:window:allow-set-decorations",
            "core:webview:allow-set-webview-zoom",
            "opener:default",
            "updater:default",
            "process:allow-restart",
            "account-link:default"};
}

}  // namespace kelo::shell
