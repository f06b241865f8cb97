#include "shell/gtk/script_dialog.h"

#include <gtk/gtk.h>

namespace kelo::shell {

namespace {

// The engine's dialog, held until the player answers; the page waits for it meanwhile.
struct PendingDialog {
    WebKitScriptDialog* dialog;
    bool confirm;
};

// Any answer, Escape and the window manager's close button included, ends the dialog; a close
// or Cancel does not confirm.
void on_response(GtkDialog* box, int response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    if (pending->confirm) webkit_script_dialog_confirm_set_confirmed(pending->dialog, response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(box));
}

// However the box goes (answered, or with the window), the page is let go on.
void on_destroy(GtkWidget*, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    webkit_script_dialog_close(pending->dialog);
    webkit_script_dialog_unref(pending->dialog);
    delete pending;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer title) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
        webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), static_cast<const char*>(title));
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    auto* pending = new PendingDialog{webkit_script_dialog_ref(dialog), confirm};
    g_signal_connect(box, "response", G_CALLBACK(on_response), pending);
    g_signal_connect(box, "destroy", G_CALLBACK(on_destroy), pending);
    gtk_widget_show(box);
    return TRUE;
}

}  // namespace

void answer_script_dialogs(WebKitWebView* view, const std::string& title) {
    g_signal_connect_data(
        view, "script-dialog", G_CALLBACK(on_script_dialog), g_strdup(title.c_str()),
        [](gpointer data, GClosure*) { g_free(data); }, G_CONNECT_DEFAULT);
}

}  // namespace kelo::shell
