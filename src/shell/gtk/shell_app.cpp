#include "shell/gtk/shell_app.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/app.h"
#include "core/data_dir.h"
#include "shell/bridge_request.h"
#include "shell/first_page.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/status_notifier_tray.h"
#include "shell/program_icon.h"
#include "shell/updater/restart.h"

namespace kelo::shell {

namespace fs = std::filesystem;

ShellApp::ShellApp(const AppContext& context, ShellOptions options)
    : context_(context),
      options_(std::move(options)),
      deep_links_(deep_link_schemes(context.config)),
      executable_(updater::real_executable_path().value_or(fs::path())) {
    second_instance_callback = [](ShellApp& app, const SecondStart&) { restore_main_window(app); };
}

ShellApp::~ShellApp() { cleanup(); }

int ShellApp::run() {
    g_unix_signal_add(SIGTERM, on_terminate, this);
    create_window();
    if (setup_) {
        auto setup = setup_(*this);
        if (!setup) {
            std::fprintf(stderr, "Kelo Launcher set-up failed: %s\n", setup.error().c_str());
            cleanup();
            return 1;
        }
    }
    gtk_main();
    end(exit_code_);
}

gboolean ShellApp::on_terminate(gpointer self) {
    auto* app = static_cast<ShellApp*>(self);
    if (!app->request_exit(0)) app->end(0);
    return G_SOURCE_REMOVE;
}

void ShellApp::end(int code) {
    // A launch under way is cancelled and a running game's play time recorded; the back end
    // is then left to the process's end, not destroyed: nothing waits for a game or a download.
    if (quit_) quit_();
    // A later start finds no listener and no tray item of this one.
    single_instance_.reset();
    tray_.reset();
    app::end_process_now(code);
}

void ShellApp::cleanup() {
    updater_.reset();  // a running download stops before anything else goes
    link_token_.reset();
    dispatcher_.reset();  // its tasks end while the window and the event sink still exist
    tray_.reset();
    single_instance_.reset();
    if (main_window_) main_window_->forget();
    if (window_) {
        gtk_widget_destroy(window_);
        window_ = nullptr;
        web_view_ = nullptr;
    }
    if (web_context_) {
        g_object_unref(web_context_);
        web_context_ = nullptr;
    }
}

std::shared_ptr<core::WindowHandle> ShellApp::main_window() { return main_window_; }

bool ShellApp::request_exit(int code) {
    exit_code_ = code;
    if (gtk_main_level() == 0) return false;
    gtk_main_quit();
    return true;
}

void ShellApp::exit_now(int code) { end(code); }

// The back end quits first, as at any end: no game starts while the exec is tried, and a
// running game's play time is recorded up to it. The single-instance socket and every other
// descriptor close at the exec itself (the next process takes over a socket file nobody
// answers on). A failed exec closes nothing: the back end takes launches again and records
// play time on, and the tray comes back.
Result<void> ShellApp::restart() {
    KELO_TRY(updater::check_restart_program(executable_));
    if (quit_) quit_();
    // The tray's bus name is made of the process id, which the next program keeps.
    tray_.reset();
    auto restarted = updater::exec_program(executable_, options_.args);
    std::fprintf(stderr, "%s\n", restarted.error().c_str());
    if (resume_) resume_();
    if (auto tray = create_tray(); !tray) std::fprintf(stderr, "%s\n", tray.error().c_str());
    return restarted;
}

// A second start's links go to the second-instance callback alone, so each is handled once.
void ShellApp::on_second_start(SecondStart start) {
    if (second_instance_callback) second_instance_callback(*this, start);
}

Result<void> ShellApp::create_tray() {
    auto tray = StatusNotifierTray::create(
        program_icon_png(), [this](const TrayIconEvent& event) { handle_tray_click(*this, event); },
        [this](std::string_view id) { handle_tray_menu(*this, id); });
    if (!tray) return fail(tray.error());
    tray_ = std::move(*tray);
    return success();
}

void ShellApp::set_window_icon_from_program_icon() {
    if (!window_) return;
    const auto png = program_icon_png();
    GObjectPtr<GdkPixbufLoader> loader{gdk_pixbuf_loader_new_with_type("png", nullptr)};
    if (!loader) return;
    const bool decoded = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
                         gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf) gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
}

void ShellApp::create_window() {
    const WindowConfig* config = context_.config.window("main");
    WindowConfig defaults;
    if (!config) config = &defaults;

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config->title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(config->width), static_cast<int>(config->height));
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(config->min_width);
    hints.min_height = static_cast<int>(config->min_height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (config->center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(window, config->decorations);
    gtk_window_set_resizable(window, config->resizable);

    const auto icon = context_.default_window_icon;
    if (icon.size() == 32u * 32u * 4u) {
        GBytes* bytes = g_bytes_new_static(icon.data(), icon.size());
        GObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4)};
        g_bytes_unref(bytes);
        gtk_window_set_icon(window, pixbuf.get());
    }

    create_web_view();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    main_window_ = std::make_shared<GtkMainWindow>(window);

    if (config->maximized) gtk_window_maximize(window);
    // The first document whole, with the policy in it; its scripts and pictures then come by the scheme.
    const std::string address = std::string(app_origin) + "/" + config->url;
    if (const auto page = first_page(*context_.assets, "/" + config->url, context_.config.content_security_policy))
        webkit_web_view_load_html(web_view_, page->c_str(), address.c_str());
    else webkit_web_view_load_uri(web_view_, address.c_str());
    gtk_widget_show(GTK_WIDGET(web_view_));
    if (config->visible) gtk_widget_show(window_);
    if (config->focus) gtk_window_present(window);
}

gboolean ShellApp::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* app = static_cast<ShellApp*>(self);
    if (!app->window_event_ || !app->main_window_) return FALSE;
    return app->window_event_(*app->main_window_, WindowEvent::close_requested) ? TRUE : FALSE;
}

}  // namespace kelo::shell
