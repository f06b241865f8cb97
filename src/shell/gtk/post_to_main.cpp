/*
 * Queues `task` to run once on the GLib main loop at default priority. GLib owns the heap copy and
 * frees it through the destroy notify after that single run.
 */
#include "shell/gtk/gobject_ptr.h"

namespace kelo::shell {

void post_to_main(std::function<void()> task) {
    // Owned by GLib until it has run.
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Removing the source after the first call makes the task run once; GLib then calls
            // the destroy notify, which deletes the heap copy.
            return G_SOURCE_REMOVE;
        },
        owned.release(),
        [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}

}  // namespace kelo::shell
