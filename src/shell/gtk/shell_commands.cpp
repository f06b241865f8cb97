// The shell's own commands that the interface calls ("plugin:window|minimize", ...), each
// run on the main thread after the permission check.
#include <cstdio>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/shell_app.h"

namespace kelo::shell {

namespace {

// Joins the three numbers with dots, so major 1, minor 4, patch 0 gives "1.4.0".
std::string version_text(const SemVer& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

// Dispatches on the exact command name, and the first matching branch wins. Each branch either
// answers `reply` itself or hands it on to the updater, the link-token commands or a posted task.
// A name nobody claims ends in the "not available" failure at the bottom.
void ShellApp::run_shell_command(const std::string& name, const Json& args, CallReply reply) {
    GtkWindow* window = window_ ? GTK_WINDOW(window_) : nullptr;
    // `done` captures `reply` by reference, so it is only usable in branches that have not moved
    // `reply` away; the restart branch moves it and never calls `done`.
    const auto done = [&] { reply(Json(nullptr)); };

    if (name == "plugin:window|minimize") {
        if (window) gtk_window_iconify(window);
        return done();
    }
    // Both names run the same toggle.
    if (name == "plugin:window|toggle_maximize" || name == "plugin:window|internal_toggle_maximize") {
        toggle_maximize();
        return done();
    }
    if (name == "plugin:window|close") {
        if (window) gtk_window_close(window);  // a close request: the window-event hook decides
        return done();
    }
    if (name == "plugin:window|start_dragging") {
        start_dragging();
        return done();
    }
    if (name == "plugin:window|set_decorations") {
        // A missing or non-boolean value is refused before the window is touched; without a window
        // the call still answers with success.
        if (!args.contains("value") || !args["value"].is_boolean())
            return reply(fail("invalid args `value` for command `set_decorations`"));
        if (window) gtk_window_set_decorated(window, args["value"].get<bool>());
        return done();
    }
    if (name == "plugin:window|current_monitor") {
        GdkWindow* surface = window_ ? gtk_widget_get_window(window_) : nullptr;
        // An unrealized widget has no GdkWindow, and then the answer is null rather than a
        // failure.
        GdkMonitor* monitor =
            surface ? gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface) : nullptr;
        if (!monitor) return reply(Json(nullptr));
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        // GDK geometry is in application pixels; multiplying by the scale gives device pixels,
        // e.g. a 1920x1080 area at scale 2 is reported as 3840x2160 at position x*2, y*2.
        const int scale = gdk_monitor_get_scale_factor(monitor);
        const char* model = gdk_monitor_get_model(monitor);
        return reply(Json{{"name", model ? Json(model) : Json(nullptr)},
                          {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
                          {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
                          {"scaleFactor", scale}});
    }
    if (name == "plugin:webview|set_webview_zoom") {
        if (!args.contains("value") || !args["value"].is_number())
            return reply(fail("invalid args `value` for command `set_webview_zoom`"));
        const double zoom = args["value"].get<double>();
        // The negated form also refuses NaN, because every comparison with NaN is false; 0.1 and
        // 10.0 themselves pass.
        if (!(zoom >= 0.1 && zoom <= 10.0)) return reply(fail("zoom out of range"));
        if (web_view_) webkit_web_view_set_zoom_level(web_view_, zoom);
        return done();
    }
    if (name == "plugin:event|listen") {
        if (!args.contains("event") || !args["event"].is_string())
            return reply(fail("invalid args `event` for command `listen`"));
        // One counter serves every event, so ids are unique across events, start at 1 and are
        // never reused after an unlisten.
        const long id = next_listener_id_++;
        listeners_[args["event"].get<std::string>()].insert(id);
        return reply(Json(id));
    }
    if (name == "plugin:event|unlisten") {
        if (!args.contains("event") || !args["event"].is_string() || !args.contains("eventId") ||
            !args["eventId"].is_number_integer())
            return reply(fail("invalid args for command `unlisten`"));
        // An unknown event or id is ignored and still answered with success. An event whose last
        // id goes is erased, so `listeners_` holds no empty sets.
        const auto it = listeners_.find(args["event"].get<std::string>());
        if (it != listeners_.end()) {
            it->second.erase(args["eventId"].get<long>());
            if (it->second.empty()) listeners_.erase(it);
        }
        return done();
    }
    // `emit_to` is handled exactly like `emit`: any target argument is ignored, and a missing
    // payload becomes null.
    if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
        if (!args.contains("event") || !args["event"].is_string())
            return reply(fail("invalid args `event` for command `emit`"));
        emit(args["event"].get<std::string>(), args.contains("payload") ? args["payload"] : Json(nullptr));
        return done();
    }
    if (name == "plugin:opener|open_url") {
        if (!args.contains("url") || !args["url"].is_string())
            return reply(fail("invalid args `url` for command `open_url`"));
        const std::string url = args["url"].get<std::string>();
        // The URL is checked against the permission table before the opener sees it, and a refusal
        // names the URL.
        if (!opener_url_allowed(context_.permissions.table, url))
            return reply(fail("Not allowed to open url " + url));
        auto opened = opener_.open_url(url);
        if (!opened) return reply(fail("Failed to open " + url + ": " + opened.error()));
        return done();
    }
    if (name == "plugin:process|restart") {
        // Answered only by a failure: the window stays and the page shows it. Run from the
        // loop, after this request's handler has returned.
        post_to_main([this, reply = std::move(reply)] { reply(fail(restart().error())); });
        return;
    }
    if (name == "plugin:app|version") return reply(Json(version_text(context_.package.version)));
    if (name == "plugin:app|name") return reply(Json(context_.package.name));
    if (name == "plugin:app|identifier") return reply(Json(context_.config.identifier));
    // Remaining names go first to the updater's commands, then to the link-token commands; the
    // first whose `handles` accepts the name gets `reply`.
    if (updater::UpdaterCommands::handles(name)) return run_updater_command(name, args, std::move(reply));
    if (AccountLinkTokenCommands::handles(name)) return run_link_token_command(name, args, std::move(reply));
    reply(fail("Command " + name + " is not available"));
}

}  // namespace kelo::shell
