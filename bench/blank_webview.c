/* A blank WebKitGTK 4.1 window: the floor the launcher's window is measured against.
 * Run with --automation to be driven by WebKitWebDriver, as the launcher is, and with --software
 * to paint on the processor, as the launcher does where there is no GPU. */
#include <string.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static WebKitWebView *view;

static WebKitWebView *hand_over_view(WebKitAutomationSession *session, gpointer data) {
    (void)session;
    (void)data;
    return view;
}

static void on_automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data) {
    (void)context;
    (void)data;
    WebKitApplicationInfo *info = webkit_application_info_new();
    webkit_application_info_set_name(info, "blank-webview");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), NULL);
}

int main(int argc, char **argv) {
    gboolean automation = FALSE;
    gboolean software = FALSE;
    for (int i = 1; i < argc; i++) {
        automation = automation || strcmp(argv[i], "--automation") == 0;
        software = software || strcmp(argv[i], "--software") == 0;
    }
    gtk_init(&argc, &argv);
    WebKitWebContext *context = webkit_web_context_new();
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
    }
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "is-controlled-by-automation", automation, NULL));
    if (software)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 700);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    /* One word, so the engine reports the page's first (contentful) paint. */
    webkit_web_view_load_html(view, "<!doctype html><title>blank</title><body>blank</body>", "about:blank");
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
