// screen|can_grab and screen|grab: a picture of the whole screen as PNG, for reading a QR code
// shown by another program. The web engine's getDisplayMedia has nothing behind it on X11 and
// needs the desktop portal's screen cast elsewhere, so the host grabs the screen itself:
// - X11: the root window, with the program's own window hidden (unmapped) while it is taken,
//   then put back where it was;
// - Wayland: the desktop portal's Screenshot (org.freedesktop.portal.Screenshot), when the
//   session runs one; the file the portal wrote is read and deleted;
// - anything else: no grab (can_grab answers false, grab rejects).
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <gtk/gtk.h>

#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/gobject_ptr.h"
#include "src/framework/host_hooks.h"
#include "src/framework/png_answer.h"
#include "src/framework/window.h"

namespace quorvane::framework {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenshot = "org.freedesktop.portal.Screenshot";
// The screen beneath the hidden window needs a moment to be drawn again.
constexpr guint kRedrawMs = 300;
// A screen picture of up to 64 MiB as PNG (an 8K screen of photographs stays below it).
constexpr gsize kMaxPngBytes = 64u << 20;
constexpr int kPortalTimeoutMs = 120000;

bool g_grabbing = false;

bool on_x11() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

bool on_wayland() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

// ---- X11: the root window, without our own window -------------------------------------------

struct X11Grab {
  CallPtr call;
  GtkWindow* window;  // the program's window; owned by GTK
  int x = 0, y = 0;
};

gboolean take_x11_picture(gpointer data) {
  std::unique_ptr<X11Grab> grab(static_cast<X11Grab*>(data));
  auto* root = gdk_get_default_root_window();
  auto picture = adopt(gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                  gdk_window_get_height(root)));
  gtk_window_move(grab->window, grab->x, grab->y);
  gtk_window_present(grab->window);
  g_grabbing = false;
  if (!picture) {
    grab->call->reject("The screen could not be captured.");
  } else {
    answer_png(std::move(picture), std::move(grab->call),
               {"The screen could not be captured", "The screen is too large.", kMaxPngBytes});
  }
  return G_SOURCE_REMOVE;
}

void grab_x11(Window& window, CallPtr call) {
  auto grab = std::make_unique<X11Grab>();
  grab->call = std::move(call);
  grab->window = gtk_window_of(window);
  gtk_window_get_position(grab->window, &grab->x, &grab->y);
  gtk_widget_hide(GTK_WIDGET(grab->window));
  gdk_display_sync(gdk_display_get_default());
  g_timeout_add(kRedrawMs, take_x11_picture, grab.release());
}

// ---- Wayland: the desktop portal's Screenshot ------------------------------------------------

struct PortalGrab {
  CallPtr call;
  GObjectPtr<GDBusConnection> bus;
  guint subscription = 0;
  ~PortalGrab() {
    if (subscription) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  }
};

// Reads and deletes the picture the portal wrote at `uri` and answers `call` with it, off the
// main thread (it may be up to 64 MiB to load and encode).
void answer_portal_file(std::string uri, CallPtr call) {
  auto held = std::make_shared<CallPtr>(std::move(call));
  App::spawn_async_task([uri = std::move(uri), held] {
    auto& call = **held;
    auto file = adopt(g_file_new_for_uri(uri.c_str()));
    g_autofree char* bytes = nullptr;
    gsize size = 0;
    ErrorHolder error;
    auto info = adopt(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                        G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
    if (!info) return call.reject("The screen could not be captured: " + error.text());
    if (static_cast<guint64>(g_file_info_get_size(info.get())) > kMaxPngBytes) {
      g_file_delete(file.get(), nullptr, nullptr);
      return call.reject("The screen could not be captured: the picture is too large.");
    }
    const bool read =
        g_file_load_contents(file.get(), nullptr, &bytes, &size, nullptr, error.out());
    // The picture may show secrets: it is not left behind in the person's folders.
    g_file_delete(file.get(), nullptr, nullptr);
    if (!read) return call.reject("The screen could not be captured: " + error.text());
    answer_png_bytes(call, bytes, size);
  });
}

void on_portal_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer data) {
  std::unique_ptr<PortalGrab> grab(static_cast<PortalGrab*>(data));
  g_grabbing = false;
  guint32 response = 2;
  g_autoptr(GVariant) results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  const char* uri = nullptr;
  if (response != 0 || !g_variant_lookup(results, "uri", "&s", &uri))
    return grab->call->reject("The screen was not shared.");
  answer_portal_file(uri, std::move(grab->call));
}

void grab_portal(CallPtr call) {
  ErrorHolder error;
  auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) {
    g_grabbing = false;
    return call->reject("The screen could not be captured: " + error.text());
  }
  // The portal answers on a request object whose path it derives from our bus name and the
  // token we give; listening before asking means the answer cannot be missed.
  static unsigned counter = 0;
  g_autofree char* token = g_strdup_printf("quorvane%u", ++counter);
  g_autofree char* sender = g_strdup(g_dbus_connection_get_unique_name(bus.get()) + 1);
  g_strdelimit(sender, ".", '_');
  g_autofree char* request =
      g_strdup_printf("/org/freedesktop/portal/desktop/request/%s/%s", sender, token);
  auto grab = std::make_unique<PortalGrab>();
  grab->call = std::move(call);
  grab->bus = std::move(bus);
  auto* raw = grab.get();
  raw->subscription = g_dbus_connection_signal_subscribe(
      raw->bus.get(), kPortal, "org.freedesktop.portal.Request", "Response", request, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_portal_response, grab.release(), nullptr);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
  g_dbus_connection_call(
      raw->bus.get(), kPortal, kPortalPath, kScreenshot, "Screenshot",
      g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      kPortalTimeoutMs, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        ErrorHolder failed;
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, failed.out());
        if (reply) return;  // the answer comes as the request's Response signal
        // No Response will come: the grab ends here (and stops listening).
        std::unique_ptr<PortalGrab> grab(static_cast<PortalGrab*>(data));
        g_grabbing = false;
        grab->call->reject("The screen could not be captured: " + failed.text());
      },
      raw);
}

// Whether the session bus has a portal offering Screenshot: its `version` property answers.
void portal_offers_screenshot(CallPtr call) {
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        auto* bus = g_bus_get_finish(result, nullptr);
        if (!bus) return take_call(data)->resolve(false);
        g_dbus_connection_call(
            bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", kScreenshot, "version"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            +[](GObject* source, GAsyncResult* answer, gpointer data) {
              auto call = take_call(data);
              g_autoptr(GVariant) reply =
                  g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), answer, nullptr);
              call->resolve(reply != nullptr);
            },
            data);
        g_object_unref(bus);
      },
      hold_call(std::move(call)));
}

class ScreenFacility : public Facility {
 public:
  std::string_view name() const override { return "screen"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
  void add_operations(OperationTable& table) override {
    table.add("screen|can_grab", {RunOn::kMainThread, [](App&, CallPtr call) {
                                    if (on_x11()) return call->resolve(true);
                                    if (!on_wayland()) return call->resolve(false);
                                    portal_offers_screenshot(std::move(call));
                                  }});
    table.add("screen|grab", {RunOn::kMainThread, [](App& app, CallPtr call) {
                                auto* window = app.find_window(call->window_label());
                                if (!window || !window->has_webview())
                                  return call->reject("window not found");
                                if (g_grabbing) return call->reject("A screen grab is running.");
                                if (!on_x11() && !on_wayland())
                                  return call->reject("The screen cannot be captured here.");
                                g_grabbing = true;
                                if (on_x11()) return grab_x11(*window, std::move(call));
                                grab_portal(std::move(call));
                              }});
  }
};

}  // namespace

std::unique_ptr<Facility> screen_facility() { return std::make_unique<ScreenFacility>(); }

}  // namespace quorvane::framework
