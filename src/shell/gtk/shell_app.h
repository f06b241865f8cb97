// The running application: the window `main` with its web view, the command bridge, the
// tray and the plugins' state. Lives on the main thread; its WindowHandle may be used from
// any thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "net/endpoints.h"
#include "platform/gio_opener.h"
#include "shell/account_link_token.h"
#include "shell/app_context.h"
#include "shell/command_handler.h"
#include "shell/deep_links.h"
#include "shell/single_instance.h"
#include "shell/tray_handlers.h"
#include "shell/updater/updater_commands.h"
#include "shell/window_events.h"

namespace kelo::shell {

class StatusNotifierTray;
class GtkMainWindow;

struct ShellOptions {
    std::vector<std::string> args;  // the program's arguments, without the program
    bool automation = false;        // driven by WebKitWebDriver (test switch)
    net::Endpoints endpoints;       // the outside services, as the page is told
};

class ShellApp : public AppHandle, public core::EventSink {
public:
    using SetupHook = std::function<Result<void>(ShellApp&)>;
    using WindowEventHook = std::function<bool(core::WindowHandle&, WindowEvent)>;

    ShellApp(const AppContext& context, ShellOptions options);
    ~ShellApp() override;
    ShellApp(const ShellApp&) = delete;
    ShellApp& operator=(const ShellApp&) = delete;

    void set_setup(SetupHook hook) { setup_ = std::move(hook); }
    void set_window_event_handler(WindowEventHook hook) { window_event_ = std::move(hook); }
    void set_dispatcher(std::unique_ptr<CommandHandler> dispatcher) { dispatcher_ = std::move(dispatcher); }
    void set_single_instance(std::unique_ptr<SingleInstanceServer> server) { single_instance_ = std::move(server); }
    // Ends the back end's work when the application ends; nothing of it is waited for.
    void set_quit_hook(std::function<void()> hook) { quit_ = std::move(hook); }
    // Takes that end back when a restart's exec fails and the application goes on.
    void set_resume_hook(std::function<void()> hook) { resume_ = std::move(hook); }

    // Creates the window, runs set-up and the event loop (which a tray quit, the process
    // plugin or SIGTERM ends); returns the exit code only when set-up fails, else ends the
    // process itself.
    int run();

    const AppContext& context() const { return context_; }
    DeepLinks& deep_links() { return deep_links_; }
    WebKitWebView* web_view() { return web_view_; }
    // A second start's arguments, on the main thread, handed to `second_instance_callback`.
    void on_second_start(SecondStart start);
    std::function<void(ShellApp&, const SecondStart&)> second_instance_callback;

    // Set-up's steps that need the shell.
    Result<void> create_tray();
    bool has_tray() const { return tray_ != nullptr; }
    void set_window_icon_from_program_icon();

    // AppHandle
    std::shared_ptr<core::WindowHandle> main_window() override;
    bool request_exit(int code) override;
    [[noreturn]] void exit_now(int code) override;
    // The program at the executable's path takes this process's place; returns only when it
    // cannot (checked first, before anything ends), and the window then stays with the back
    // end working as before.
    Result<void> restart();

    // EventSink: sends an event with listeners to the page.
    void emit(std::string_view event, const Json& payload) override;

    // The bridge's entry points (main thread).
    void handle_asset_request(WebKitURISchemeRequest* request);
    void handle_ipc_request(WebKitURISchemeRequest* request);

private:
    void create_window();
    void create_web_view();
    void run_shell_command(const std::string& name, const Json& args, CallReply reply);
    void start_dragging();
    void toggle_maximize();
    void open_external(const std::string& url);
    void send_event(const std::string& event, const std::string& payload);
    void send_channel_message(long channel, const Json& message);
    void run_updater_command(const std::string& name, const Json& args, CallReply reply);
    void run_link_token_command(const std::string& name, const Json& args, CallReply reply);
    void cleanup();
    [[noreturn]] void end(int code);
    static gboolean on_terminate(gpointer self);

    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_motion(GtkWidget*, GdkEventMotion*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);

    const AppContext& context_;
    ShellOptions options_;
    SetupHook setup_;
    std::function<void()> quit_;
    std::function<void()> resume_;
    WindowEventHook window_event_;
    std::unique_ptr<CommandHandler> dispatcher_;
    std::unique_ptr<SingleInstanceServer> single_instance_;
    DeepLinks deep_links_;
    platform::GioOpener opener_;

    GtkWidget* window_ = nullptr;  // owned by GTK as a toplevel; destroyed in cleanup()
    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    GdkWindowEdge pointer_edge_ = GDK_WINDOW_EDGE_NORTH_WEST;
    bool on_edge_ = false;
    std::shared_ptr<GtkMainWindow> main_window_;
    std::unique_ptr<StatusNotifierTray> tray_;

    struct ButtonPress {
        guint button = 0;
        gdouble x_root = 0, y_root = 0;
        guint32 time = 0;
    } last_press_;

    std::string last_clicked_link_;
    std::map<std::string, std::set<long>> listeners_;  // event -> listener ids
    long next_listener_id_ = 1;
    int exit_code_ = 0;
    std::filesystem::path executable_;  // taken at start: an update replaces the file
    std::unique_ptr<updater::UpdaterCommands> updater_;
    std::unique_ptr<AccountLinkTokenCommands> link_token_;
};

}  // namespace kelo::shell
