/*
 * Routes tray input to the application: a released left click and the menu id "show" both restore
 * the main window, while "quit" asks the event loop to exit with code 0 and ends the process
 * directly when that request cannot be delivered. Every other event and id is ignored.
 */
#include "shell/tray_handlers.h"

namespace kelo::shell {

void restore_main_window(AppHandle& app) {
    auto window = app.main_window();
    if (!window) return;
    // Each failure is ignored.
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

void handle_tray_click(AppHandle& app, const TrayIconEvent& event) {
    if (event.kind != TrayIconEvent::Kind::click || event.button != MouseButton::left ||
        event.state != MouseButtonState::up)
        return;
    restore_main_window(app);
}

void handle_tray_menu(AppHandle& app, std::string_view id) {
    if (id == "show") {
        restore_main_window(app);
    } else if (id == "quit") {
        if (!app.request_exit(0)) app.exit_now(0);
    }
}

}  // namespace kelo::shell
