#include "shell/gtk/main_window.h"

#include "shell/gtk/gobject_ptr.h"

namespace kelo::shell {

template <class F>
void GtkMainWindow::post(F operation) {
    post_to_main([self = shared_from_this(), operation] {
        if (self->alive_) operation(self->window_);
    });
}

void GtkMainWindow::show() {
    post([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}

void GtkMainWindow::hide() {
    post([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}

void GtkMainWindow::minimize() {
    post([](GtkWindow* w) { gtk_window_iconify(w); });
}

void GtkMainWindow::unminimize() {
    post([](GtkWindow* w) { gtk_window_deiconify(w); });
}

void GtkMainWindow::set_focus() {
    post([](GtkWindow* w) { gtk_window_present_with_time(w, gtk_get_current_event_time()); });
}

}  // namespace kelo::shell
