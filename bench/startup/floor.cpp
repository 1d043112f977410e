// The floor of this stack for the start-up benchmark: a bare GTK window with a WebKitGTK web
// view showing an empty page, drivable by WebKit's WebDriver like the program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

// Answers each session's create-web-view request with the one view the window already holds, so a
// WebDriver session drives that view instead of getting a new one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "floor");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // Automation is on only when the first argument is exactly "--automation"; any other argument,
  // or none, gives a plain window.
  bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  // An ephemeral context keeps no website data on disk between runs.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The same default size as the program's main window settings, 1120 by 700.
  gtk_window_set_default_size(GTK_WINDOW(window), 1120, 700);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, "<!doctype html><title>floor</title>", "about:blank");
  gtk_widget_show_all(window);
  // Returns once the window is destroyed, through the destroy handler connected above.
  gtk_main();
  return 0;
}
