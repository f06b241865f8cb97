// A Secret Service that keeps the caller waiting, as a desktop does while it shows its
// password prompt: it owns org.freedesktop.secrets on the session bus and, once told to hold
// (SIGUSR1), answers no call until it is told to let go (SIGUSR2). Every call it answers gets
// the error of a Secret Service that is not there, so the caller falls back as it would.
// It writes "ready", "holding", "held <member>" and "released" lines to its standard output.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr const char* kName = "org.freedesktop.secrets";
constexpr const char* kAbsent = "org.freedesktop.DBus.Error.ServiceUnknown";

struct Service {
    std::mutex mutex;
    bool holding = false;
    std::vector<GDBusMessage*> held;  // owned references
};

void say(const char* line, const char* detail = nullptr) {
    std::printf("%s%s%s\n", line, detail ? " " : "", detail ? detail : "");
    std::fflush(stdout);
}

void answer(GDBusConnection* connection, GDBusMessage* call) {
    GDBusMessage* reply = g_dbus_message_new_method_error(call, kAbsent, "the Secret Service is not running");
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
}

GDBusMessage* on_message(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    auto* service = static_cast<Service*>(data);
    {
        std::lock_guard lock(service->mutex);
        if (service->holding) {
            service->held.push_back(G_DBUS_MESSAGE(g_object_ref(message)));
            say("held", g_dbus_message_get_member(message));
        } else {
            answer(connection, message);
        }
    }
    g_object_unref(message);
    return nullptr;
}

struct Loop {
    Service* service;
    GDBusConnection* connection;
    GMainLoop* loop;
};

gboolean on_hold(gpointer data) {
    auto* loop = static_cast<Loop*>(data);
    std::lock_guard lock(loop->service->mutex);
    loop->service->holding = true;
    say("holding");
    return G_SOURCE_CONTINUE;
}

gboolean on_release(gpointer data) {
    auto* loop = static_cast<Loop*>(data);
    std::lock_guard lock(loop->service->mutex);
    loop->service->holding = false;
    for (GDBusMessage* call : loop->service->held) {
        answer(loop->connection, call);
        g_object_unref(call);
    }
    loop->service->held.clear();
    say("released");
    return G_SOURCE_CONTINUE;
}

gboolean on_end(gpointer data) {
    g_main_loop_quit(static_cast<Loop*>(data)->loop);
    return G_SOURCE_REMOVE;
}

void on_acquired(GDBusConnection*, const gchar*, gpointer) { say("ready"); }

void on_lost(GDBusConnection*, const gchar* name, gpointer data) {
    GMainLoop* loop = static_cast<Loop*>(data)->loop;
    if (!g_main_loop_is_running(loop)) return;  // given up on the way out
    std::fprintf(stderr, "cannot own %s on the session bus\n", name);
    g_main_loop_quit(loop);
}

}  // namespace

int main() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    Service service;
    Loop loop{&service, connection, g_main_loop_new(nullptr, FALSE)};
    const guint filter = g_dbus_connection_add_filter(connection, on_message, &service, nullptr);
    g_unix_signal_add(SIGUSR1, on_hold, &loop);
    g_unix_signal_add(SIGUSR2, on_release, &loop);
    g_unix_signal_add(SIGTERM, on_end, &loop);
    const guint owner = g_bus_own_name_on_connection(connection, kName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                     on_acquired, on_lost, &loop, nullptr);
    g_main_loop_run(loop.loop);
    g_bus_unown_name(owner);
    g_dbus_connection_remove_filter(connection, filter);
    on_release(&loop);
    g_main_loop_unref(loop.loop);
    g_object_unref(connection);
    return 0;
}
