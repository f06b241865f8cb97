// The tray icon as a StatusNotifierItem of our own over D-Bus, with its menu served through
// com.canonical.dbusmenu. Activate is the left click, ContextMenu the right one; the host
// shows the menu itself. Without a tray host the item waits for one to appear.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/tray_handlers.h"

namespace kelo::shell {

class StatusNotifierTray {
public:
    using ClickHandler = std::function<void(const TrayIconEvent&)>;
    using MenuHandler = std::function<void(std::string_view id)>;

    // Fails when the icon cannot be decoded. Without a session bus the tray is inert.
    static Result<std::unique_ptr<StatusNotifierTray>> create(std::span<const unsigned char> icon_png,
                                                              ClickHandler on_click, MenuHandler on_menu);
    ~StatusNotifierTray();
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    struct Token {
    private:
        Token() = default;
        friend class StatusNotifierTray;
    };
    StatusNotifierTray(Token, GVariant* icon_pixmaps, ClickHandler on_click, MenuHandler on_menu);

private:
    void connect();
    GVariant* item_property(const char* name);
    GVariant* menu_layout();
    void item_method(const char* method, GDBusMethodInvocation* invocation);
    void menu_method(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void register_with_watcher();

    GVariant* icon_pixmaps_;  // a(iiay), owned
    ClickHandler on_click_;
    MenuHandler on_menu_;
    GDBusConnection* connection_ = nullptr;
    std::string bus_name_;
    guint item_registration_ = 0;
    guint menu_registration_ = 0;
    guint owner_id_ = 0;
    guint watcher_id_ = 0;
};

}  // namespace kelo::shell
