/*
 * Carries out window operations by posting them to the GTK main thread; each posted task holds a
 * shared_ptr to the handle. The handle must be owned by a shared_ptr for shared_from_this to work.
 * alive_ is checked twice: a call on a forgotten window fails at once, and a task that runs after
 * forget does nothing.
 */
#include "shell/gtk/main_window.h"

#include "shell/gtk/gobject_ptr.h"

namespace kelo::shell {

// Succeeds once the operation is posted; the window carries it out on the main thread.
template <class F>
Result<void> GtkMainWindow::post(F operation) {
    if (!alive_) return fail("the window is gone");
    post_to_main([self = shared_from_this(), operation] {
        if (self->alive_) operation(self->window_);
    });
    return success();
}

Result<void> GtkMainWindow::show() {
    return post([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}

Result<void> GtkMainWindow::hide() {
    return post([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}

Result<void> GtkMainWindow::minimize() {
    return post([](GtkWindow* w) { gtk_window_iconify(w); });
}

Result<void> GtkMainWindow::unminimize() {
    return post([](GtkWindow* w) { gtk_window_deiconify(w); });
}

Result<void> GtkMainWindow::set_focus() {
    // Uses the current event's time when presenting, which raises and focuses the window.
    return post([](GtkWindow* w) { gtk_window_present_with_time(w, gtk_get_current_event_time()); });
}

}  // namespace kelo::shell
