/*
 * Builds the program's single GTK toplevel window around a WebKit view, loads the embedded page
 * and turns window signals into App events and page events. The view gets its own web context,
 * whose data manager stores under private data and cache folders. Impl holds all per-window state;
 * Window's methods and the free signal handlers share it, and each handler gets the Impl pointer
 * as its signal data. A page event reaches the page only while its name is in the listened set,
 * which set_listening fills and each committed load empties. Once GTK destroys the window, the
 * destroyed flag stops any further use of the widget pointers.
 */
#include "src/framework/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <set>

#include "src/framework/app.h"
#include "src/framework/gobject_ptr.h"
#include "src/framework/host_hooks.h"
#include "src/framework/private_folder.h"
#include "src/framework/webview_parts.h"

namespace quorvane::framework {

struct Window::Impl {
  App* app = nullptr;
  // Set only after the Window object exists and before any signal is connected, so handlers never
  // see it null.
  Window* self = nullptr;
  std::string label;
  GtkWidget* window = nullptr;        // owned by GTK's toplevel list until destroyed
  WebKitWebView* web_view = nullptr;  // owned by `window`
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  // Event names the current page has asked for; deliver_event and on_delete_event consult it.
  std::set<std::string> listened;
  // A mirror of the keep-above flag that is_always_on_top reads; set_always_on_top and create keep
  // it in step.
  bool keep_above = false;
  // Set by on_destroy; afterwards window and web_view point to freed widgets, so has_webview,
  // destroy and the destructor check it first.
  bool destroyed = false;
};

namespace {

// Navigations stay on the page's origin: a script, a dropped file or a dropped link never
// replaces the panel with another document. (The bridge reads the view's address, which already
// names the next document while the current one still runs, so no other document may get in.)
gboolean keep_to_own_page(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // A response decision is left to WebKit's default handling, since returning FALSE does not
  // decide it here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page_uri(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The window's signal handlers; each gets the window's Impl as its data.
Window::Impl* impl_of(gpointer data) { return static_cast<Window::Impl*>(data); }

// The App hears of the close request before the page does.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* impl = impl_of(data);
  impl->app->handle_window_event(*impl->self, WindowEvent::kCloseRequested);
  impl->self->deliver_event("close-requested", nullptr);
  // Held while the page handles it; the page destroys the window when done.
  return impl->self->listens("close-requested") ? TRUE : FALSE;
}

// Serves both focus-in and focus-out; event->in tells which. Returning FALSE lets GTK's own focus
// handling go on.
gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* impl = impl_of(data);
  impl->app->handle_window_event(*impl->self,
                                 event->in ? WindowEvent::kFocused : WindowEvent::kUnfocused);
  return FALSE;
}

// deliver_event drops this unless the page listens for "window-resized".
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  impl_of(data)->self->deliver_event("window-resized",
                                     {{"width", event->width}, {"height", event->height}});
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* impl = impl_of(data);
  impl->destroyed = true;
  // Losing the window ends the program with code 0, whether the page, the user or the destructor
  // path destroyed it.
  impl->app->request_exit(0);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new page starts with no listeners of its own.
  if (event == WEBKIT_LOAD_COMMITTED) impl_of(data)->listened.clear();
}

}  // namespace

// The folders are checked before any WebKit or GTK object exists, so a failure there leaves
// nothing to clean up.
Result<std::unique_ptr<Window>> Window::create(App& app) {
  const auto& config = app.config();
  const auto& settings = config.window;
  auto impl = std::make_unique<Impl>();
  impl->app = &app;
  impl->label = settings.label;

  // Private before the data manager opens them: they hold the vault and its keys.
  auto data_dir = private_webview_folder(g_get_user_data_dir(), config.identity.identifier);
  if (!data_dir.ok()) return Result<std::unique_ptr<Window>>::failure(data_dir.error());
  auto cache_dir = private_webview_folder(g_get_user_cache_dir(), config.identity.identifier);
  if (!cache_dir.ok()) return Result<std::unique_ptr<Window>>::failure(cache_dir.error());
  auto data_manager = adopt(
      webkit_website_data_manager_new("base-data-directory", data_dir.value().c_str(),
                                      "base-cache-directory", cache_dir.value().c_str(), nullptr));
  impl->context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_page_scheme(impl->context.get(), config);

  impl->content = adopt(webkit_user_content_manager_new());
  auto web_settings = adopt(webkit_settings_new());
  // An inspector would open the vault behind the PIN screen: never in the program users run.
  webkit_settings_set_enable_developer_extras(web_settings.get(), FALSE);
  // Page scripts can neither read the clipboard nor open windows unasked.
  webkit_settings_set_javascript_can_access_clipboard(web_settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings.get(), FALSE);

  const bool automation = automation_requested();
  // The automation flag is passed at construction, so automation_requested must be known before
  // the view is built.
  impl->web_view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl->context.get(), "user-content-manager",
                   impl->content.get(), "settings", web_settings.get(),
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  if (!impl->web_view) return Result<std::unique_ptr<Window>>::failure("cannot create web view");

  impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* gtk_window = GTK_WINDOW(impl->window);
  gtk_window_set_title(gtk_window, settings.title.c_str());
  gtk_window_set_default_size(gtk_window, static_cast<int>(settings.width),
                              static_cast<int>(settings.height));
  // Set only when either minimum is given; the missing one becomes 0, so min_width 400 alone gives
  // hints of 400 by 0.
  if (settings.min_width || settings.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(settings.min_width.value_or(0));
    hints.min_height = static_cast<int>(settings.min_height.value_or(0));
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (settings.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(gtk_window, settings.decorations);
  gtk_window_set_resizable(gtk_window, settings.resizable);
  gtk_window_set_keep_above(gtk_window, settings.always_on_top);
  impl->keep_above = settings.always_on_top;
  if (config.window_icon) {
    const auto& icon = *config.window_icon;
    auto bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // 8-bit RGBA with alpha, so each row is width*4 bytes: a 32-pixel-wide icon has a 128-byte
    // stride.
    auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * 4));
    // The pixbuf keeps its own reference to the bytes, so this one can go now.
    g_bytes_unref(bytes);
    gtk_window_set_icon(gtk_window, pixbuf.get());
  }
  // The container now owns the web view, which is why Impl does not hold a reference to it.
  gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->web_view));

  // Built with new because the constructor is not public to make_unique.
  std::unique_ptr<Window> window(new Window(std::move(impl)));
  Impl* raw = window->impl_.get();
  attach_bridge(raw->content.get(), raw->web_view, app, *window);
  if (automation) allow_automation(raw->context.get(), raw->web_view, config.identity);

  // Signal connections, each to a named handler; they live as long as the GTK window.
  raw->self = window.get();
  g_signal_connect(raw->window, "delete-event", G_CALLBACK(on_delete_event), raw);
  g_signal_connect(raw->window, "focus-in-event", G_CALLBACK(on_focus_change), raw);
  g_signal_connect(raw->window, "focus-out-event", G_CALLBACK(on_focus_change), raw);
  g_signal_connect(raw->window, "configure-event", G_CALLBACK(on_configure), raw);
  g_signal_connect(raw->window, "destroy", G_CALLBACK(on_destroy), raw);
  // Needs no window state, so it gets no data and the destructor's disconnect by data leaves it
  // connected.
  g_signal_connect(raw->web_view, "decide-policy", G_CALLBACK(keep_to_own_page), nullptr);
  g_signal_connect(raw->web_view, "load-changed", G_CALLBACK(on_load_changed), raw);

  // What the web engine does not give the page, from the host (host_hooks.h): the paste
  // keystroke for a pasted picture, dropped files, and the camera.
  watch_paste_keys(raw->window);
  watch_drops(raw->web_view);
  allow_camera_only(raw->web_view);

  std::string url = std::string(kPageOrigin) + "/" + settings.url;
  webkit_web_view_load_uri(raw->web_view, url.c_str());
  gtk_widget_show_all(raw->window);
  return window;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  // Handlers are disconnected first so on_destroy neither runs against an Impl being freed nor
  // asks the App to exit.
  if (!impl_->destroyed && impl_->window) {
    g_signal_handlers_disconnect_by_data(impl_->window, impl_.get());
    g_signal_handlers_disconnect_by_data(impl_->web_view, impl_.get());
    gtk_widget_destroy(impl_->window);
  }
}

const std::string& Window::label() const { return impl_->label; }
bool Window::has_webview() const { return !impl_->destroyed && impl_->web_view != nullptr; }

void Window::minimize() { gtk_window_iconify(GTK_WINDOW(impl_->window)); }
void Window::unminimize() { gtk_window_deiconify(GTK_WINDOW(impl_->window)); }
void Window::maximize() { gtk_window_maximize(GTK_WINDOW(impl_->window)); }
void Window::unmaximize() { gtk_window_unmaximize(GTK_WINDOW(impl_->window)); }
void Window::toggle_maximize() { is_maximized() ? unmaximize() : maximize(); }
void Window::show() { gtk_widget_show(impl_->window); }
void Window::focus() { gtk_window_present(GTK_WINDOW(impl_->window)); }
void Window::request_close() { gtk_window_close(GTK_WINDOW(impl_->window)); }
void Window::destroy() {
  // Guarded because the widget is already freed once on_destroy has run.
  if (!impl_->destroyed) gtk_widget_destroy(impl_->window);
}

void Window::start_dragging() {
  auto* display = gtk_widget_get_display(impl_->window);
  auto* seat = gdk_display_get_default_seat(display);
  auto* pointer = gdk_seat_get_pointer(seat);
  // The pointer's position on the screen, which begin_move_drag expects, moved with button 1.
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Without an event in progress this time is GDK_CURRENT_TIME.
  gtk_window_begin_move_drag(GTK_WINDOW(impl_->window), 1, x, y, gtk_get_current_event_time());
}

void Window::set_always_on_top(bool on) {
  gtk_window_set_keep_above(GTK_WINDOW(impl_->window), on);
  impl_->keep_above = on;
}

GtkWindow* gtk_window_of(Window& window) { return GTK_WINDOW(window.impl_->window); }

void Window::set_zoom(double factor) { webkit_web_view_set_zoom_level(impl_->web_view, factor); }

std::string Window::title() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(impl_->window));
  // GTK returns null when no title was ever set; callers get an empty string instead.
  return title ? title : "";
}

namespace {
GdkWindowState window_state(GtkWidget* widget) {
  auto* gdk_window = gtk_widget_get_window(widget);
  // Before the window is realized there is no GdkWindow, so the state is empty and is_minimized
  // and is_fullscreen read false.
  return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState{};
}
}  // namespace

bool Window::is_maximized() const { return gtk_window_is_maximized(GTK_WINDOW(impl_->window)); }
bool Window::is_minimized() const {
  return (window_state(impl_->window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}
bool Window::is_fullscreen() const {
  return (window_state(impl_->window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}
bool Window::is_focused() const { return gtk_window_is_active(GTK_WINDOW(impl_->window)); }
bool Window::is_visible() const { return gtk_widget_get_visible(impl_->window); }
bool Window::is_always_on_top() const { return impl_->keep_above; }
// GTK's scale is a whole number; it is widened to double here.
double Window::scale_factor() const { return gtk_widget_get_scale_factor(impl_->window); }

WindowGeometry Window::inner_geometry() const {
  WindowGeometry g;
  // Position and size as GTK reports them for the window, not counting any frame.
  gtk_window_get_position(GTK_WINDOW(impl_->window), &g.x, &g.y);
  gtk_window_get_size(GTK_WINDOW(impl_->window), &g.width, &g.height);
  return g;
}

WindowGeometry Window::outer_geometry() const {
  WindowGeometry g = inner_geometry();
  if (auto* gdk_window = gtk_widget_get_window(impl_->window)) {
    GdkRectangle frame{};
    // When the window is realized, the frame extents replace the whole result; an unrealized
    // window keeps the inner geometry.
    gdk_window_get_frame_extents(gdk_window, &frame);
    g = {frame.x, frame.y, frame.width, frame.height};
  }
  return g;
}

void Window::set_listening(const std::string& event, bool on) {
  if (on)
    impl_->listened.insert(event);
  else
    impl_->listened.erase(event);
}

bool Window::listens(const std::string& event) const { return impl_->listened.contains(event); }

void Window::deliver_event(const std::string& event, const nlohmann::json& payload) {
  // Nothing is sent after the window is destroyed or for an event the page has not asked for.
  if (!has_webview() || !listens(event)) return;
  // The event name and payload travel as JSON text, never spliced in as script.
  nlohmann::json message = {{"event", event}, {"payload", payload}};
  // The message is dumped twice: message {"event":"x","payload":null} reaches the page as the
  // string literal "{\"event\":\"x\",\"payload\":null}", which the page parses itself; the &&
  // guard skips the call while the page has no deliver function.
  std::string script = "window.__QUORVANE_DELIVER__ && window.__QUORVANE_DELIVER__(" +
                       nlohmann::json(message.dump()).dump() + ")";
  webkit_web_view_evaluate_javascript(impl_->web_view, script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace quorvane::framework
