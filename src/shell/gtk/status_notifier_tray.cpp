/*
 * Publishes the program's tray icon and a flat menu on the session D-Bus through the
 * StatusNotifierItem and dbusmenu interfaces. `create` first decodes the PNG into pixmaps, then
 * `connect` registers the item and menu objects, owns a per-process bus name and, once that name
 * is acquired, watches for the watcher service and registers the item with it whenever it appears.
 * Incoming bus calls land in `item_method`/`item_property` and `menu_method`, which answer the
 * caller first and then call the click or menu handler given at creation. The destructor drops the
 * watch, the name and both registrations and flushes the connection.
 */
#include "shell/gtk/status_notifier_tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "shell/gtk/gobject_ptr.h"

namespace kelo::shell {

namespace {

// The item's `Menu` property returns `menu_path`, which is how a tray host finds the menu object.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";

// Parsed in `connect`; the first interface is registered at `item_path`, the second at
// `menu_path`.
constexpr const char* introspection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
    <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
  </interface>
</node>)XML";

// Menu item ids on the bus: the position in the menu plus one; 0 is the root.
GVariant* item_properties(int id) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    // The root only declares that it has children; its children come from `menu_layout`.
    if (id == 0) {
        g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else {
        // The id must be 0 or pass `valid_item`; callers check this before calling.
        const auto& item = tray_menu_items[id - 1];
        // Made into a std::string so a terminated `c_str()` can be passed.
        const std::string label(item.label);
        g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label.c_str()));
        g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    // Returns a floating variant, which the callers consume with `@` in a format string or sink
    // themselves.
    return g_variant_builder_end(&props);
}

// With three menu items, ids 1 to 3 pass; 0 is the root and is rejected here, so callers that
// accept the root test `id == 0` separately.
bool valid_item(int id) { return id >= 1 && id <= static_cast<int>(std::size(tray_menu_items)); }

// The pixmap as the protocol wants it: ARGB32 in network byte order.
Result<GVariant*> decode_icon(std::span<const unsigned char> png) {
    GObjectPtr<GdkPixbufLoader> loader{gdk_pixbuf_loader_new_with_type("png", nullptr)};
    if (!loader) return fail("cannot decode the program icon");
    GError* raw = nullptr;
    // Both write and close must succeed, since close is where truncated data is reported. The
    // short circuit skips close after a failed write, so `raw` holds whichever error happened.
    if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw) ||
        !gdk_pixbuf_loader_close(loader.get(), &raw)) {
        GErrorPtr error{raw};
        return fail(std::string("cannot decode the program icon: ") + (error ? error->message : ""));
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    // The pixel loop below reads 4 bytes per pixel, so only RGBA images are accepted; a PNG
    // without alpha makes tray creation fail.
    if (!pixbuf || !gdk_pixbuf_get_has_alpha(pixbuf) || gdk_pixbuf_get_n_channels(pixbuf) != 4)
        return fail("cannot decode the program icon: not RGBA");

    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    // Largest size first. The source is reused by reference when its width equals the size;
    // otherwise it is scaled bilinearly to a square. For example, a 512x256 source is reused as-is
    // for 512 and squashed to 64x64 and 32x32.
    for (int size : {512, 64, 32}) {
        GObjectPtr<GdkPixbuf> scaled{size == gdk_pixbuf_get_width(pixbuf)
                                         ? GDK_PIXBUF(g_object_ref(pixbuf))
                                         : gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR)};
        if (!scaled) return fail("cannot scale the program icon");
        const int width = gdk_pixbuf_get_width(scaled.get()), height = gdk_pixbuf_get_height(scaled.get());
        // Rows may be padded, so each row starts at `y * stride`, not at `y * width * 4`.
        const int stride = gdk_pixbuf_get_rowstride(scaled.get());
        const guchar* pixels = gdk_pixbuf_read_pixels(scaled.get());
        std::vector<guchar> argb;
        argb.reserve(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const guchar* p = pixels + y * stride + x * 4;
                // GdkPixbuf bytes are R,G,B,A. Writing them as A,R,G,B byte by byte gives
                // big-endian ARGB32 on any host, e.g. opaque red FF 00 00 FF becomes FF FF 00 00.
                argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
            }
        // Copies the bytes into the variant, so `argb` may go out of scope at the end of the
        // iteration.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&pixmaps, "(ii@ay)", width, height, bytes);
    }
    // Sinking turns the floating array into a normal reference, which the tray keeps in
    // `icon_pixmaps_` and releases in its destructor.
    return g_variant_ref_sink(g_variant_builder_end(&pixmaps));
}

}  // namespace

// Only an icon that cannot be decoded fails here. Bus problems in `connect` are printed, and a
// tray that stays off the bus is still returned.
Result<std::unique_ptr<StatusNotifierTray>> StatusNotifierTray::create(std::span<const unsigned char> icon_png,
                                                                       ClickHandler on_click, MenuHandler on_menu) {
    auto pixmaps = decode_icon(icon_png);
    if (!pixmaps) return fail(pixmaps.error());
    auto tray = std::make_unique<StatusNotifierTray>(Token{}, *pixmaps, std::move(on_click), std::move(on_menu));
    tray->connect();
    return tray;
}

StatusNotifierTray::StatusNotifierTray(Token, GVariant* icon_pixmaps, ClickHandler on_click, MenuHandler on_menu)
    : icon_pixmaps_(icon_pixmaps), on_click_(std::move(on_click)), on_menu_(std::move(on_menu)) {}

// The watch and the name go before the objects are unregistered, and the flush sends the queued
// release and unregistration before the connection reference is dropped. Ids that `connect` never
// set are zero and skipped.
StatusNotifierTray::~StatusNotifierTray() {
    if (watcher_id_) g_bus_unwatch_name(watcher_id_);
    if (owner_id_) g_bus_unown_name(owner_id_);
    if (connection_) {
        if (item_registration_) g_dbus_connection_unregister_object(connection_, item_registration_);
        if (menu_registration_) g_dbus_connection_unregister_object(connection_, menu_registration_);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    g_variant_unref(icon_pixmaps_);
}

void StatusNotifierTray::connect() {
    GError* raw = nullptr;
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (!connection_) {
        GErrorPtr error{raw};
        std::fprintf(stderr, "Tray unavailable: %s\n", error ? error->message : "no session bus");
        return;
    }
    raw = nullptr;
    // If parsing fails, the connection is kept but no objects are registered; the destructor copes
    // because both registration ids stay zero.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, &raw);
    if (!node) {
        GErrorPtr error{raw};
        std::fprintf(stderr, "Tray unavailable: %s\n", error ? error->message : "");
        return;
    }

    // GDBus keeps pointers to these tables for as long as the registrations live, hence `static`.
    // The null set-property slot leaves every property read-only.
    static const GDBusInterfaceVTable item_vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
           GDBusMethodInvocation* invocation,
           gpointer self) { static_cast<StatusNotifierTray*>(self)->item_method(method, invocation); },
        [](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
           gpointer self) -> GVariant* { return static_cast<StatusNotifierTray*>(self)->item_property(property); },
        nullptr,
        {}};
    static const GDBusInterfaceVTable menu_vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
           GDBusMethodInvocation* invocation,
           gpointer self) { static_cast<StatusNotifierTray*>(self)->menu_method(method, parameters, invocation); },
        [](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
           gpointer) -> GVariant* {
            // The menu's properties are constants and ignore `self`.
            if (!std::strcmp(property, "Version")) return g_variant_new_uint32(3);
            if (!std::strcmp(property, "TextDirection")) return g_variant_new_string("ltr");
            if (!std::strcmp(property, "Status")) return g_variant_new_string("normal");
            if (!std::strcmp(property, "IconThemePath")) return g_variant_new_strv(nullptr, 0);
            return nullptr;
        },
        nullptr,
        {}};

    // `this` is passed with no free function, so the tray must outlive the registration; the
    // destructor unregisters before the tray goes.
    item_registration_ = g_dbus_connection_register_object(
        connection_, item_path, g_dbus_node_info_lookup_interface(node, "org.kde.StatusNotifierItem"), &item_vtable,
        this, nullptr, nullptr);
    menu_registration_ = g_dbus_connection_register_object(
        connection_, menu_path, g_dbus_node_info_lookup_interface(node, "com.canonical.dbusmenu"), &menu_vtable, this,
        nullptr, nullptr);
    // Each registration takes its own reference to its interface info, so the parsed node can be
    // released now.
    g_dbus_node_info_unref(node);

    // For example, pid 4242 gives "org.kde.StatusNotifierItem-4242-1".
    bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    owner_id_ = g_bus_own_name_on_connection(
        connection_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer self) {
            auto* tray = static_cast<StatusNotifierTray*>(self);
            // The acquired callback can run again after the name is lost and regained; this guard
            // keeps a single watch.
            if (tray->watcher_id_) return;
            tray->watcher_id_ = g_bus_watch_name_on_connection(
                tray->connection_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const char*, const char*, gpointer self) {
                    // Runs each time the watcher appears, including at start-up when it is already
                    // there, so the item registers again after a watcher restart.
                    static_cast<StatusNotifierTray*>(self)->register_with_watcher();
                },
                nullptr, tray, nullptr);
        },
        nullptr, this, nullptr);
}

void StatusNotifierTray::register_with_watcher() {
    // No callback is given, so a failed registration goes unreported; -1 selects the default
    // timeout.
    g_dbus_connection_call(connection_, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                           g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
}

GVariant* StatusNotifierTray::item_property(const char* name) {
    const std::string property(name);
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string("kelo-launcher");
    if (property == "Title") return g_variant_new_string("Kelo Launcher");
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    // GDBus takes ownership of the returned value, so a new reference is handed out and the stored
    // pixmaps survive.
    if (property == "IconPixmap") return g_variant_ref(icon_pixmaps_);
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    if (property == "ToolTip") {
        const std::string tooltip(tray_tooltip);
        // The tooltip's fields are icon name, icon pixmaps, title and description; only the title
        // carries `tray_tooltip`.
        return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                             tooltip.c_str(), "");
    }
    if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property == "Menu") return g_variant_new_object_path(menu_path);
    return g_variant_new_string("");  // the remaining names and paths are empty
}

void StatusNotifierTray::item_method(const char* method, GDBusMethodInvocation* invocation) {
    const std::string name(method);
    TrayIconEvent event;
    // The x and y arguments are ignored. Activate maps to left, ContextMenu to right and
    // SecondaryActivate to middle.
    if (name == "Activate") event.button = MouseButton::left;
    else if (name == "ContextMenu") event.button = MouseButton::right;
    else if (name == "SecondaryActivate") event.button = MouseButton::middle;
    else event.kind = TrayIconEvent::Kind::move;  // Scroll: nothing to do
    // The empty reply goes out before `on_click_` runs, so handler work never holds up the calling
    // host.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    on_click_(event);
}

GVariant* StatusNotifierTray::menu_layout() {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Every item sits directly under the root with an empty child list, so the menu has one level.
    for (int id = 1; id <= static_cast<int>(std::size(tray_menu_items)); ++id) {
        GVariantBuilder none;
        g_variant_builder_init(&none, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&children, "v",
                              g_variant_new("(i@a{sv}@av)", id, item_properties(id), g_variant_builder_end(&none)));
    }
    // The arguments of GetLayout are not read, and the menu never changes, so the reply is always
    // the whole menu at revision 1 under root 0.
    return g_variant_new("(u(i@a{sv}@av))", 1u, 0, item_properties(0), g_variant_builder_end(&children));
}

void StatusNotifierTray::menu_method(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const std::string name(method);
    if (name == "GetLayout") {
        g_dbus_method_invocation_return_value(invocation, menu_layout());
    } else if (name == "GetGroupProperties") {
        GVariantIter* ids = nullptr;
        // Passing null skips the property-name list; every property of each item is returned.
        g_variant_get(parameters, "(aias)", &ids, nullptr);
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 id = 0;
        while (g_variant_iter_next(ids, "i", &id))
            if (id == 0 || valid_item(id)) g_variant_builder_add(&out, "(i@a{sv})", id, item_properties(id));
        g_variant_iter_free(ids);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
    } else if (name == "GetProperty") {
        gint32 id = 0;
        const char* property = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &property);
        // An invalid id falls back to the root's properties. For example, id 99 asking for
        // "children-display" gets "submenu", while asking for "label" gets the error below.
        GVariant* props = item_properties(valid_item(id) ? id : 0);
        GVariant* value = g_variant_lookup_value(props, property, nullptr);
        // `props` is floating; sinking and then dropping it frees it once the value has been
        // looked up.
        g_variant_unref(g_variant_ref_sink(props));
        if (!value) {
            g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                       "unknown property");
            return;
        }
        // The "(v)" wrapper takes its own reference to `value`, so the lookup's reference is
        // released afterwards.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else if (name == "Event") {
        gint32 id = 0;
        const char* event = nullptr;
        // Data and timestamp are skipped; `event` is borrowed from `parameters` and is valid only
        // during this call.
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        const bool clicked = valid_item(id) && std::strcmp(event, "clicked") == 0;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // The reply is already sent, so the menu handler runs after the host has its answer.
        if (clicked) on_menu_(tray_menu_items[id - 1].id);
    } else if (name == "EventGroup") {
        GVariantIter* events = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events);
        std::vector<std::string_view> clicked;
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        gint32 id = 0;
        const char* event = nullptr;
        while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
            // Invalid ids are returned in idErrors; events other than "clicked" on valid ids are
            // ignored. Clicks are collected and handled after the reply, in the order received.
            if (!valid_item(id)) g_variant_builder_add(&errors, "i", id);
            else if (std::strcmp(event, "clicked") == 0) clicked.push_back(tray_menu_items[id - 1].id);
        }
        g_variant_iter_free(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
        for (auto item : clicked) on_menu_(item);
    } else if (name == "AboutToShow") {
        // The menu is fixed, so no update is ever needed before showing.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
        // Both arrays are empty: no update is needed and no id is reported as an error.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                      g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
        // The unknown method's name is used as the error message.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
}

}  // namespace kelo::shell
