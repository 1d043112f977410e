// drop|take_file: the first file of a real drop on the window. The web engine shows the page
// the drag and the drop but no DataTransfer.files (checked with a real drag from another
// program), so the host keeps the file's bytes as the drop lands and hands them to the page
// once: {name, type, base64}, or null when no file was dropped. The web view itself never
// opens a dropped file: its navigation guard (window.cpp) keeps it on the program's page.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/gobject_ptr.h"
#include "src/framework/host_hooks.h"

namespace quorvane::framework {

namespace {

// A dropped file of up to 32 MiB; a kept file is let go after 10 seconds unused.
constexpr off_t kMaxFileBytes = 32 << 20;
constexpr guint kKeepSeconds = 10;

// What the last drop left for the page: the file's answer, or the text to reject with.
struct Dropped {
  std::optional<std::string> error;
  nlohmann::json answer;
};
std::optional<Dropped> g_dropped;
guint g_expiry = 0;

// The drop in progress: its drag context and the uri list received for it so far. The contexts
// are held, so a later drag cannot get the same address while they are compared.
GObjectPtr<GdkDragContext> g_dropping;
GObjectPtr<GdkDragContext> g_uris_from;
std::vector<std::string> g_uris;

void forget_dropped() {
  g_dropped.reset();
  if (g_expiry) g_source_remove(g_expiry);
  g_expiry = 0;
}

Dropped failure(std::string text) { return {std::move(text), nullptr}; }

Dropped read_file(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return failure(g_strerror(errno));
  struct stat info {};
  std::string bytes;
  const int failed = fstat(fd, &info) != 0 ? errno : 0;
  if (!failed && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes) {
    // One byte more than its size is asked for, so a file that grows meanwhile is noticed.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    while (used < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int error = errno;
        close(fd);
        return failure(g_strerror(error));
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
  }
  close(fd);
  if (failed) return failure(g_strerror(failed));
  if (!S_ISREG(info.st_mode)) return failure("Only a file can be dropped, not a folder.");
  if (info.st_size > kMaxFileBytes) return failure("The file is too large.");
  if (bytes.size() > static_cast<std::size_t>(info.st_size))
    return failure("The file changed while it was read.");

  g_autofree char* name = g_filename_display_basename(path);
  const auto* data = reinterpret_cast<const guchar*>(bytes.data());
  g_autofree char* content_type = g_content_type_guess(name, data, bytes.size(), nullptr);
  g_autofree char* mime = g_content_type_get_mime_type(content_type);
  g_autofree char* base64 = g_base64_encode(data, bytes.size());
  return {std::nullopt,
          {{"name", name}, {"type", mime ? mime : "application/octet-stream"}, {"base64", base64}}};
}

void keep_first_file() {
  forget_dropped();
  // A dropped link or a drag out of the page itself names no file here: nothing is kept.
  g_autofree char* path =
      g_uris.empty() ? nullptr : g_filename_from_uri(g_uris.front().c_str(), nullptr, nullptr);
  if (!path) return;
  g_dropped = read_file(path);
  g_expiry = g_timeout_add_seconds(
      kKeepSeconds,
      +[](gpointer) -> gboolean {
        g_expiry = 0;
        forget_dropped();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void finish_drop() {
  keep_first_file();
  g_dropping.reset();
  g_uris_from.reset();
  g_uris.clear();
}

// These run before the web view's own handlers and leave the drag to it.
gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer) {
  g_dropping = retain(context);
  // The web view may already hold the data it asked for while the drag moved.
  if (g_uris_from.get() == context) finish_drop();
  return FALSE;
}

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint, gpointer) {
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  if (!uris) return;
  g_uris_from = retain(context);
  g_uris.assign(uris, uris + g_strv_length(uris));
  if (g_dropping.get() == context) finish_drop();
}

class DropFacility : public Facility {
 public:
  std::string_view name() const override { return "drop"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
  void add_operations(OperationTable& table) override {
    table.add("drop|take_file", {RunOn::kMainThread, [](App&, CallPtr call) {
                                   auto dropped = std::move(g_dropped);
                                   forget_dropped();
                                   if (!dropped) return call->resolve(nullptr);
                                   if (dropped->error) return call->reject(*dropped->error);
                                   call->resolve(std::move(dropped->answer));
                                 }});
  }
};

}  // namespace

void watch_drops(WebKitWebView* web_view) {
  g_signal_connect(web_view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(web_view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
}

std::unique_ptr<Facility> drop_facility() { return std::make_unique<DropFacility>(); }

}  // namespace quorvane::framework
