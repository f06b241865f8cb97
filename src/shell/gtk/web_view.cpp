// The web view of the window `main`: its persistent data store, the application's two
// schemes, the navigation and pop-up policy, edge resizing, the page's script dialogs and the
// automation mode.
#include <cstdio>
#include <optional>

#include "base/launcher_version.h"
#include "core/data_dir.h"
#include "platform/gpu_device.h"
#include "shell/bridge_request.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/script_dialog.h"
#include "shell/gtk/shell_app.h"
#include "shell/page_services.h"

namespace kelo::shell {

namespace {

// Width in pixels of the resize band along each side of the view. In edge_at, x in [0, 5) is the
// left edge and x in [width - 5, width) is the right one.
constexpr int resize_border = 5;

// A null URI never counts as one of the application's own; any other URI does only when its origin
// equals app_origin.
bool is_app_address(const char* uri) { return uri && origin_of(uri) == app_origin; }

// This is a plain, case-sensitive prefix test against each scheme in turn.
bool has_scheme(const char* uri, std::initializer_list<const char*> schemes) {
    if (!uri) return false;
    for (const char* scheme : schemes)
        if (g_str_has_prefix(uri, scheme)) return true;
    return false;
}

// The edge under the pointer, for windows that are not maximized.
std::optional<GdkWindowEdge> edge_at(int x, int y, int width, int height) {
    // In an 800x600 view, the point (2, 598) lies in both the left band (2 < 5) and the bottom
    // band (598 >= 595). Corners are tested before sides, so this point gives the south-west
    // corner.
    const bool left = x < resize_border, right = x >= width - resize_border;
    const bool top = y < resize_border, bottom = y >= height - resize_border;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
}

// These names come from the CSS cursor set that gdk_cursor_new_from_name looks up. The final
// return covers any edge value the switch does not list.
const char* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
        case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
        case GDK_WINDOW_EDGE_NORTH: return "n-resize";
        case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
        case GDK_WINDOW_EDGE_WEST: return "w-resize";
        case GDK_WINDOW_EDGE_EAST: return "e-resize";
        case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
        case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
        case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
    }
    return "default";
}

// Edge resizing is offered only when the window is realized and resizable, and it is neither
// maximized, fullscreen nor tiled.
bool resizable_now(GtkWidget* window) {
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk || !gtk_window_get_resizable(GTK_WINDOW(window))) return false;
    const auto state = gdk_window_get_state(gdk);
    return !(state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED));
}

}  // namespace

// The steps run in this order: the context must exist before schemes and automation are set on it,
// and the view is then created on that context. The scripts and signal handlers are added to the
// finished view.
void ShellApp::create_web_view() {
    // Data, cache and cookies all live under one webview folder in the program's data directory.
    const auto data = core::data_dir() / "webview";
    GObjectPtr<WebKitWebsiteDataManager> manager{webkit_website_data_manager_new(
        "base-data-directory", (data / "data").c_str(), "base-cache-directory", (data / "cache").c_str(), nullptr)};
    // Cookies are kept in an SQLite file rather than only in memory, so they remain between runs.
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 (data / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    web_context_ = webkit_web_context_new_with_website_data_manager(manager.get());

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    // Both schemes are registered as secure and CORS-enabled, so pages served from them are
    // treated as secure origins and can take part in cross-origin requests.
    for (std::string_view scheme : {app_scheme, ipc_scheme}) {
        const std::string name(scheme);
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }
    // Requests for each scheme reach a member of this ShellApp through the user-data pointer. No
    // destroy notify is passed, so the ShellApp has to outlive the context.
    webkit_web_context_register_uri_scheme(
        web_context_, std::string(app_scheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<ShellApp*>(self)->handle_asset_request(request);
        },
        this, nullptr);
    webkit_web_context_register_uri_scheme(
        web_context_, std::string(ipc_scheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<ShellApp*>(self)->handle_ipc_request(request);
        },
        this, nullptr);

    // Automation is allowed only when the options ask for it. The handler connected here gives
    // each session the application's details and the existing view.
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    // The web context and the automation flag are passed as properties when the view is created,
    // because both must be known at construction.
    web_view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "is-controlled-by-automation",
                                     options_.automation ? TRUE : FALSE, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
    // Scripts may not open windows by themselves. The create and decide-policy handlers below send
    // any remaining window requests to the system instead.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Developer tools are available only in automation mode.
    webkit_settings_set_enable_developer_extras(settings, options_.automation ? TRUE : FALSE);
    // Without a GPU the engine's compositor runs on an emulated one: every layer costs textures
    // and every frame a full composite. Painting on the processor is then both lighter and faster.
    if (!platform::gpu_render_node_available()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        // The page is told before its own scripts run: it draws lighter, and there is no backdrop blur.
        WebKitUserScript* note =
            webkit_user_script_new("window.__KELO_PAINTING__ = \"processor\";", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(web_view_), note);
        webkit_user_script_unref(note);
    }

    // The page asks the services where the back end does.
    WebKitUserScript* services =
        webkit_user_script_new(page_services_script(options_.endpoints).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The script is injected in the top frame only, at document start, so the service endpoints
    // are in place before any of the page's own scripts run.
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(web_view_), services);
    webkit_user_script_unref(services);

    // Every handler receives this ShellApp as its user data. decide-policy and create keep the
    // view on the application's pages, while button-press and motion implement edge resizing and
    // record presses for window dragging.
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web_view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(web_view_, "motion-notify-event", G_CALLBACK(on_motion), this);
    answer_script_dialogs(web_view_, context_.config.product_name);
}

// Runs when an automation session starts. The session is told the application's name and version,
// and each create-web-view request is answered with the one existing view rather than a new one.
void ShellApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Kelo Launcher");
    unsigned major = 0, minor = 0, patch = 0;
    // A version such as "1.4.2" yields 1, 4 and 2. Parts that fail to parse stay 0, so "2.0"
    // becomes 2.0.0.
    std::sscanf(std::string(launcher_version()).c_str(), "%u.%u.%u", &major, &minor, &patch);
    webkit_application_info_set_version(info, major, minor, patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The unary plus turns the capture-free lambda into a plain function pointer, which G_CALLBACK
    // can cast.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                         return static_cast<ShellApp*>(self)->web_view_;
                     }),
                     self);
}

void ShellApp::open_external(const std::string& url) {
    // Every URL is checked against the permission table before the system opener sees it. A
    // refused URL is only logged.
    if (!opener_url_allowed(context_.permissions.table, url)) {
        std::fprintf(stderr, "[SECURITY] Not opening %s\n", url.c_str());
        return;
    }
    auto opened = opener_.open_url(url);
    if (!opened) std::fprintf(stderr, "Cannot open %s: %s\n", url.c_str(), opened.error().c_str());
}

// Navigation inside the window stays on the application's own pages: links that leave it,
// and every request for a new window, go to the system's handler instead.
gboolean ShellApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self) {
    auto* app = static_cast<ShellApp*>(self);
    // A new-window request never opens a window in the view. With a user gesture the URL goes to
    // the system handler; without one it is dropped.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (webkit_navigation_action_is_user_gesture(action) && uri) app->open_external(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        const guint modifiers = webkit_navigation_action_get_modifiers(action);
        // A link counts as meant for somewhere else when Ctrl or Shift is held, and mailto: and
        // tel: links always count.
        const bool elsewhere =
            (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 || has_scheme(uri, {"mailto:", "tel:"});
        // A Ctrl-click on an https link outside the application's origin opens it externally, and
        // the view stays where it is. A plain click on the same link goes ahead here and is judged
        // when its response arrives.
        if (link && elsewhere && !is_app_address(uri)) {
            app->open_external(uri);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // Which frame follows the link is known only at the response: remember the click.
        if (link && webkit_navigation_action_is_user_gesture(action) && uri) app->last_clicked_link_ = uri;
        // Returning FALSE leaves the decision to WebKit's default handling, which lets the
        // navigation proceed.
        return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Only the main document of the main frame is checked; subresources and subframe loads
        // pass through.
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
        // The application's own pages load normally.
        if (is_app_address(uri)) return FALSE;
        // Leaving the application's pages: a clicked link opens in the browser instead.
        if (uri && app->last_clicked_link_ == uri) app->open_external(uri);
        // The remembered click is cleared on every outside response, so a later redirect or
        // scripted load of the same URL is not opened a second time.
        app->last_clicked_link_.clear();
        // No main-frame page from outside the application's origin is ever shown in the window.
        // Only one matching the last clicked link is handed to the system.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// Returning null means no new view is created; a request the user triggered goes to open_external
// instead.
GtkWidget* ShellApp::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && webkit_navigation_action_is_user_gesture(action)) static_cast<ShellApp*>(self)->open_external(uri);
    return nullptr;
}

gboolean ShellApp::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
    auto* app = static_cast<ShellApp*>(self);
    // When the window cannot be resized right now, no edge is computed, and the code below resets
    // the cursor. Pointer coordinates are truncated to whole pixels within the view widget.
    const auto edge = resizable_now(app->window_)
                          ? edge_at(static_cast<int>(event->x), static_cast<int>(event->y),
                                    gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget))
                          : std::nullopt;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (edge) {
        // A cursor is created only on entering the band or on moving to a different edge, not on
        // every motion event.
        if (!app->on_edge_ || app->pointer_edge_ != *edge) {
            GObjectPtr<GdkCursor> cursor{
                gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_name(*edge))};
            gdk_window_set_cursor(gdk, cursor.get());
        }
        app->on_edge_ = true;
        app->pointer_edge_ = *edge;
        // Returning TRUE stops the event here, so the page does not receive motion while the
        // pointer is over the resize band.
        return TRUE;
    }
    // The window's cursor is cleared only on leaving the band, which leaves the page's own cursor
    // alone everywhere else.
    if (app->on_edge_) gdk_window_set_cursor(gdk, nullptr);
    app->on_edge_ = false;
    // Returning FALSE passes the motion on to the page.
    return FALSE;
}

gboolean ShellApp::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* app = static_cast<ShellApp*>(self);
    // Double and triple clicks pass through untouched and do not replace the stored press.
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    // start_dragging uses this stored press, because a move drag needs the button, root position
    // and timestamp of a real press.
    app->last_press_ = {event->button, event->x_root, event->y_root, event->time};
    // A primary press on the band starts the window manager's resize from that edge, and the page
    // never sees the press.
    if (event->button == GDK_BUTTON_PRIMARY && app->on_edge_ && resizable_now(app->window_)) {
        gtk_window_begin_resize_drag(GTK_WINDOW(app->window_), app->pointer_edge_, static_cast<gint>(event->button),
                                     static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
        return TRUE;
    }
    return FALSE;
}

void ShellApp::start_dragging() {
    // A button value of 0 means no press has been recorded yet, so there is nothing to start the
    // drag from.
    if (!window_ || last_press_.button == 0) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(last_press_.button),
                               static_cast<gint>(last_press_.x_root), static_cast<gint>(last_press_.y_root),
                               last_press_.time);
}

void ShellApp::toggle_maximize() {
    if (!window_) return;
    // Toggles between the maximized and normal states, based on the window's current state.
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) gtk_window_unmaximize(GTK_WINDOW(window_));
    else gtk_window_maximize(GTK_WINDOW(window_));
}

}  // namespace kelo::shell
