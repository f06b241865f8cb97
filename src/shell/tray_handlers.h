// What the tray icon and its menu do: a left click (released) restores the window; the
// menu's "show" does the same and "quit" ends the application with exit code 0.
#pragma once

#include <memory>
#include <string_view>

#include "core/window_handle.h"

namespace kelo::shell {

enum class MouseButton { left, right, middle };
enum class MouseButtonState { up, down };

struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    Kind kind = Kind::click;
    MouseButton button = MouseButton::left;
    MouseButtonState state = MouseButtonState::up;
};

// The application as the tray handlers need it.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // The window labelled `main`, or null when it does not exist.
    virtual std::shared_ptr<core::WindowHandle> main_window() = 0;
    // Asks the event loop to end with `code`; false when the request cannot be delivered.
    virtual bool request_exit(int code) = 0;
    // Runs the shell's clean-up and ends the process at once.
    [[noreturn]] virtual void exit_now(int code) = 0;
};

struct TrayMenuItem {
    std::string_view id;
    std::string_view label;
};

inline constexpr TrayMenuItem tray_menu_items[] = {{"show", "Mostrar"}, {"quit", "Salir"}};
inline constexpr std::string_view tray_tooltip = "Kelo Launcher";

// Shows, unminimises and focuses the window `main`, in this order.
void restore_main_window(AppHandle& app);

void handle_tray_click(AppHandle& app, const TrayIconEvent& event);
void handle_tray_menu(AppHandle& app, std::string_view id);

}  // namespace kelo::shell
