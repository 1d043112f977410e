// The desktop's light or dark preference, passed on to GTK (gtk-application-prefer-dark-theme),
// which the web engine follows for the page's prefers-color-scheme, live. The sources, in turn:
// - the freedesktop settings portal: org.freedesktop.appearance color-scheme (0 no preference,
//   1 dark, 2 light) through org.freedesktop.portal.Settings ReadOne (or the older Read), and its
//   SettingChanged signal;
// - else GNOME's org.gnome.desktop.interface color-scheme ("default", "prefer-dark",
//   "prefer-light") through GSettings, when that schema is installed.
// Without either, light.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/gobject_ptr.h"

namespace quorvane::framework {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kGnomeSchema = "org.gnome.desktop.interface";
constexpr guint32 kPortalDark = 1;

void prefer_dark(bool dark) {
  if (auto* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

// The portal's value, which ReadOne gives as v and the older Read as v holding v.
void apply_portal_value(GVariant* value) {
  g_autoptr(GVariant) inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32))
    prefer_dark(g_variant_get_uint32(inner) == kPortalDark);
}

class AppearanceFacility : public Facility {
 public:
  ~AppearanceFacility() override {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    if (cancel_) g_cancellable_cancel(cancel_.get());
  }
  std::string_view name() const override { return "appearance"; }

  std::optional<std::string> setup(App&) override {
    prefer_dark(false);
    cancel_ = adopt(g_cancellable_new());
    g_bus_get(G_BUS_TYPE_SESSION, cancel_.get(), on_bus, this);
    return std::nullopt;
  }

 private:
  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    if (cancelled) return;  // the facility is gone
    auto* self = static_cast<AppearanceFacility*>(data);
    if (!bus) return self->follow_gnome();  // no session bus: GNOME's setting, if any
    self->bus_ = adopt(bus);
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, kPortal, kSettings, "SettingChanged", kPortalPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, self, nullptr);
    self->read_portal("ReadOne");
  }

  static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*,
                                 const char*, GVariant* parameters, gpointer) {
    const char* space = nullptr;
    const char* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    if (g_strcmp0(space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) apply_portal_value(value);
  }

  void read_portal(const char* method) {
    g_dbus_connection_call(bus_.get(), kPortal, kPortalPath, kSettings, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel_.get(), on_read, this);
    read_one_ = g_strcmp0(method, "ReadOne") == 0;
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
      g_autoptr(GVariant) value = nullptr;
      g_variant_get(reply, "(v)", &value);
      apply_portal_value(value);
      return;
    }
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const bool unknown_method = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (cancelled) return;
    auto* self = static_cast<AppearanceFacility*>(data);
    // A portal older than ReadOne still has Read; no portal, or none with the setting: GNOME's.
    if (unknown_method && self->read_one_) return self->read_portal("Read");
    self->follow_gnome();
  }

  void follow_gnome() {
    auto* source = g_settings_schema_source_get_default();
    if (!source) return;
    g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema || !g_settings_schema_has_key(schema, kKey)) return;
    gnome_ = adopt(g_settings_new(kGnomeSchema));
    g_signal_connect(gnome_.get(), "changed::color-scheme", G_CALLBACK(on_gnome_changed), nullptr);
    on_gnome_changed(gnome_.get(), kKey, nullptr);
  }

  static void on_gnome_changed(GSettings* settings, const char*, gpointer) {
    g_autofree char* scheme = g_settings_get_string(settings, kKey);
    prefer_dark(g_strcmp0(scheme, "prefer-dark") == 0);
  }

  GObjectPtr<GCancellable> cancel_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GSettings> gnome_;
  guint subscription_ = 0;
  bool read_one_ = true;
};

}  // namespace

std::unique_ptr<Facility> appearance_facility() { return std::make_unique<AppearanceFacility>(); }

}  // namespace quorvane::framework
