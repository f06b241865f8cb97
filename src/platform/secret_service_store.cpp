/*
 * Implements the credential store over libsecret. Each call first checks that a session bus can be
 * reached, then stores, searches or clears items of one schema keyed by `service` and `account`
 * attributes, with one mutex serializing all three. GLib errors are sorted into unavailable,
 * locked or failed results. When a lookup finds nothing, the default collection is checked and,
 * where a prompt can be shown, unlocked before one more search.
 */
#include "platform/secret_service_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace kelo::platform {
namespace {

// A function-local static, so it is built once and its address stays valid for every libsecret
// call; the entry with a null name ends the attribute list.
const SecretSchema* credential_schema() {
    static const SecretSchema schema = {
        "com.kelolauncher.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ListFree {
    // Search results hold a reference to each item, so every element is unreferenced along with
    // the list nodes.
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ListFree>;

struct ValueFree {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueFree>;

// Without a bus address and without the default socket, GDBus would try to autolaunch a
// bus through X11; that is no credential store.
bool session_bus_reachable() {
    // A non-empty address counts as reachable without trying to connect.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code ignored;
    // The error_code overload does not throw, so an unreadable runtime folder counts as no bus.
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

// No bus, or nobody owns the Secret Service name on it.
bool means_unavailable(const GError& error) {
    // Only these D-Bus codes mean the service or bus is absent; any other D-Bus error is reported
    // as a plain failure.
    if (error.domain == G_DBUS_ERROR) {
        switch (error.code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_FILE_NOT_FOUND:
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
            case G_DBUS_ERROR_SPAWN_FILE_INVALID: return true;
            default: return false;
        }
    }
    if (error.domain == G_IO_ERROR) {
        return error.code == G_IO_ERROR_NOT_FOUND || error.code == G_IO_ERROR_CONNECTION_REFUSED ||
               error.code == G_IO_ERROR_NOT_SUPPORTED || error.code == G_IO_ERROR_CLOSED;
    }
    // Errors from other domains, including Secret Service errors, are never treated as
    // unavailable.
    return false;
}

bool means_locked(const GError& error) {
    return error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED;
}

CredentialResult from_error(ErrorPtr error) {
    CredentialResult result;
    // Unavailable is tested before locked; an error that matches neither becomes failed.
    result.status = means_unavailable(*error) ? CredentialStatus::unavailable
                    : means_locked(*error)    ? CredentialStatus::locked
                                              : CredentialStatus::failed;
    // GError messages may be null, so a fixed text stands in.
    result.error = error->message ? error->message : "unknown Secret Service error";
    return result;
}

CredentialResult no_bus() { return {CredentialStatus::unavailable, {}, "no D-Bus session bus"}; }

struct ObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectFree>;

// The Secret Service shows its unlock prompt on the desktop's display; a session without one
// cannot answer it.
bool prompt_can_be_shown() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// A search finds nothing in a locked collection: that is no answer about the entries it
// holds. Where its prompt can be shown, the Secret Service is then asked to unlock it.
enum class Collection { open, opened_now, locked, unknown };

Collection unlock_default_collection() {
    GError* raw = nullptr;
    // Failing to reach the service gives unknown, so the caller keeps its empty search and reports
    // not_found.
    ObjectPtr<SecretService> service{secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw)};
    if (raw) {
        g_error_free(raw);
        return Collection::unknown;
    }
    ObjectPtr<SecretCollection> collection{secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                                            SECRET_COLLECTION_NONE, nullptr, &raw)};
    if (raw) {
        g_error_free(raw);
        return Collection::unknown;
    }
    if (!collection) return Collection::unknown;
    // An unlocked collection means the empty search was a real miss.
    if (!secret_collection_get_locked(collection.get())) return Collection::open;
    // Without a display no prompt could be answered, so the locked state is reported without
    // asking.
    if (!prompt_can_be_shown()) return Collection::locked;
    // The list borrows the collection without adding a reference, so only its nodes are freed
    // afterwards.
    GList* objects = g_list_append(nullptr, collection.get());
    GList* unlocked = nullptr;
    secret_service_unlock_sync(service.get(), objects, nullptr, &unlocked, &raw);
    g_list_free(objects);
    // Success needs both no error and at least one object in the unlocked list.
    const bool done = !raw && unlocked;
    if (unlocked) g_list_free_full(unlocked, g_object_unref);
    if (raw) g_error_free(raw);
    return done ? Collection::opened_now : Collection::locked;
}

class SecretServiceStore final : public CredentialStore {
public:
    CredentialResult get(std::string_view service, std::string_view account) override {
        std::lock_guard lock(mutex_);
        if (!session_bus_reachable()) return no_bus();
        // libsecret takes NUL-terminated strings, which a string_view need not be, so both are
        // copied first.
        const std::string s(service), a(account);
        GError* raw = nullptr;
        // The search is a lambda so it can be repeated after an unlock; it writes into the shared
        // `raw`.
        const auto search = [&] {
            auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
            return ItemList{secret_password_search_sync(credential_schema(), flags, nullptr, &raw, "service",
                                                        s.c_str(), "account", a.c_str(), nullptr)};
        };
        ItemList items = search();
        if (raw) return from_error(ErrorPtr{raw});
        // An empty result is a null list, and may only mean the collection was locked.
        if (!items) {
            switch (unlock_default_collection()) {
                case Collection::locked: return {CredentialStatus::locked, {}, "the keyring is locked"};
                // `raw` is still null here, so the error check after the switch belongs to this
                // second search.
                case Collection::opened_now: items = search(); break;
                case Collection::open:
                case Collection::unknown: break;
            }
            if (raw) return from_error(ErrorPtr{raw});
        }
        // Still nothing after an open or unknown collection, or after a search retried once,
        // counts as not found.
        if (!items) return {CredentialStatus::not_found, {}, {}};
        // Only the first matching item is read.
        auto* item = static_cast<SecretRetrievable*>(items->data);
        ValuePtr value{secret_retrievable_retrieve_secret_sync(item, nullptr, &raw)};
        if (raw) return from_error(ErrorPtr{raw});
        // An item that stays locked after the unlock request gives no secret.
        if (!value) return {CredentialStatus::locked, {}, "the credential entry is locked"};
        gsize length = 0;
        // The length is taken, so a secret holding NUL bytes is copied whole before the value is
        // released.
        const gchar* bytes = secret_value_get(value.get(), &length);
        return {CredentialStatus::ok, std::string(bytes, length), {}};
    }

    CredentialResult set(std::string_view service, std::string_view account, std::string_view secret) override {
        std::lock_guard lock(mutex_);
        if (!session_bus_reachable()) return no_bus();
        const std::string s(service), a(account), text(secret);
        // The label is what keyring tools display; for service "mail" and account "ann" it ends in
        // "mail / ann".
        const std::string label = "Kelo Launcher: " + s + " / " + a;
        GError* raw = nullptr;
        // libsecret updates an item whose attributes already match instead of adding a second one.
        gboolean stored =
            secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                       nullptr, &raw, "service", s.c_str(), "account", a.c_str(), nullptr);
        if (raw) return from_error(ErrorPtr{raw});
        if (!stored) return {CredentialStatus::failed, {}, "the Secret Service refused the entry"};
        return {};
    }

    CredentialResult remove(std::string_view service, std::string_view account) override {
        std::lock_guard lock(mutex_);
        if (!session_bus_reachable()) return no_bus();
        const std::string s(service), a(account);
        GError* raw = nullptr;
        // The returned flag says whether anything was removed; it is ignored, so clearing an
        // absent entry ends like a removal.
        secret_password_clear_sync(credential_schema(), nullptr, &raw, "service", s.c_str(), "account", a.c_str(),
                                   nullptr);
        if (raw) return from_error(ErrorPtr{raw});
        return {};
    }

private:
    // Held for the whole of each call, so a lookup and its unlock-and-retry never interleave with
    // a store or a clear.
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace kelo::platform
