// dialog|save_file {name, text}: the desktop's save dialog for a file the page made (a backup).
// The web engine has no save picker, and a download would be stopped by the navigation guard or
// land unasked in the downloads folder. The dialog suggests `name`, offers the .quorvane
// filter and confirms an overwrite; the text is written to a temporary file in the chosen
// folder (mode 0600), flushed and renamed over the target, so a failed write never leaves a
// half file. Answers true (written), false (cancelled), or rejects with the error text.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/gobject_ptr.h"
#include "src/framework/host_hooks.h"
#include "src/framework/posix_file.h"
#include "src/framework/window.h"

namespace quorvane::framework {

namespace {

// The text to write; zeroed when it goes.
struct PendingSave {
  CallPtr call;
  std::string text;
  GObjectPtr<GtkFileChooserNative> dialog;
  ~PendingSave() { sodium_memzero(text.data(), text.size()); }
};

// At most one save dialog at a time.
bool g_dialog_open = false;

// Writes `text` to `path` through a temporary file beside it and a rename; an error text when
// anything failed, and then the target is as it was.
std::optional<std::string> write_file_replacing(const std::string& path, std::string_view text) {
  g_autofree char* folder = g_path_get_dirname(path.c_str());
  g_autofree char* base = g_path_get_basename(path.c_str());
  g_autofree char* temporary = g_strdup_printf("%s/.%s.XXXXXX", folder, base);
  const int fd = g_mkstemp_full(temporary, O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return std::string("Could not save the file: ") + g_strerror(errno);
  const int code = fchmod(fd, S_IRUSR | S_IWUSR) != 0 ? errno : write_all(fd, text);
  std::optional<std::string> failed;
  if (code != 0) failed = g_strerror(code);
  if (close(fd) != 0 && !failed) failed = g_strerror(errno);
  if (!failed && rename(temporary, path.c_str()) != 0) failed = g_strerror(errno);
  if (failed) {
    unlink(temporary);
    return "Could not save the file: " + *failed;
  }
  return std::nullopt;
}

void answer(PendingSave& pending, const char* path) {
  if (!path) return pending.call->resolve(false);
  auto failed = write_file_replacing(path, pending.text);
  if (failed) return pending.call->reject(*failed);
  pending.call->resolve(true);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  g_dialog_open = false;
  g_autofree char* path = response == GTK_RESPONSE_ACCEPT
                              ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                              : nullptr;
  gtk_native_dialog_destroy(dialog);
  answer(*pending, path);
}

// Test builds answer the dialog from QUORVANE_TEST_SAVE_PATH when it is set: the path chosen,
// or the empty text for Cancel.
bool answered_by_test(PendingSave& pending) {
#ifdef QUORVANE_AUTOMATION
  const char* chosen = g_getenv("QUORVANE_TEST_SAVE_PATH");
  if (!chosen) return false;
  answer(pending, *chosen ? chosen : nullptr);
  return true;
#else
  (void)pending;
  return false;
#endif
}

void save_file(App& app, CallPtr call) {
  auto name = call->text_arg("name");
  if (!name.ok()) return call->reject(name.error());
  auto text = call->text_arg("text");
  if (!text.ok()) return call->reject(text.error());
  auto* window = app.find_window(call->window_label());
  if (!window || !window->has_webview()) return call->reject("window not found");
  if (g_dialog_open) return call->reject("A save dialog is already open.");

  auto pending = std::make_unique<PendingSave>();
  pending->call = std::move(call);
  pending->text = std::move(text.value());
  if (answered_by_test(*pending)) return;

  pending->dialog = adopt(gtk_file_chooser_native_new(
      "Save", gtk_window_of(*window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
  auto* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Only a name: a folder in it would be the page choosing where to write.
  g_autofree char* suggested = g_path_get_basename(name.value().c_str());
  gtk_file_chooser_set_current_name(chooser, suggested);
  for (auto [label, pattern] :
       {std::pair{"Quorvane backup (*.quorvane)", "*.quorvane"}, std::pair{"All files", "*"}}) {
    auto* filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(filter, label);
    gtk_file_filter_add_pattern(filter, pattern);
    gtk_file_chooser_add_filter(chooser, filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog.get()), TRUE);
  auto* dialog = GTK_NATIVE_DIALOG(pending->dialog.get());
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending.release());
  g_dialog_open = true;
  gtk_native_dialog_show(dialog);
}

class DialogFacility : public Facility {
 public:
  std::string_view name() const override { return "dialog"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
  void add_operations(OperationTable& table) override {
    table.add("dialog|save_file", {RunOn::kMainThread, save_file});
  }
};

}  // namespace

std::unique_ptr<Facility> dialog_facility() { return std::make_unique<DialogFacility>(); }

}  // namespace quorvane::framework
