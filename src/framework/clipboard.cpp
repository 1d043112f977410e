// The clipboard facility over GTK's CLIPBOARD selection. The text is served on request from a
// copy that the program zeroes as soon as the selection is cleared or taken by another program.
// Nothing here reads the clipboard (the one read, a picture the person pastes, is
// paste_image.cpp's), and it never asks a clipboard manager to keep the text (no
// gtk_clipboard_set_can_store), so the text leaves with the program.
#include "src/framework/clipboard.h"

#include <gtk/gtk.h>
#include <sodium.h>

#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/paste_image.h"

namespace quorvane::framework {

namespace {

enum TargetInfo : guint { kText = 1, kPasswordHint = 2 };

// The text targets GTK converts to, then the password managers' hint (KDE's convention, also
// honoured by other clipboard managers and history tools): never record this item.
const GtkTargetEntry kTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, kText},
    {const_cast<gchar*>("TEXT"), 0, kText},
    {const_cast<gchar*>("STRING"), 0, kText},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kText},
    {const_cast<gchar*>("text/plain"), 0, kText},
    {const_cast<gchar*>("x-kde-passwordManagerHint"), 0, kPasswordHint},
};
constexpr guint kTextTargetCount = G_N_ELEMENTS(kTargets) - 1;
constexpr char kSecretHint[] = "secret";
constexpr const char* kTextKey = "quorvane-clipboard-text";

// The served copy of the text; zeroed when its owner goes.
struct HeldText {
  std::string text;
  ~HeldText() { sodium_memzero(text.data(), text.size()); }
};

// The owner object of what we put on the clipboard now (one reference held here), or null.
// Each write has an owner of its own: GTK only reports the end of an item (the clear function)
// when the owner changes.
GObject* g_owner = nullptr;

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner) {
  const auto* held = static_cast<const HeldText*>(g_object_get_data(G_OBJECT(owner), kTextKey));
  if (!held) return;
  if (info == kPasswordHint) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(kSecretHint), sizeof kSecretHint - 1);
  } else {
    gtk_selection_data_set_text(selection, held->text.data(), static_cast<gint>(held->text.size()));
  }
}

// Called when our item ends: replaced by our next write, cleared by us, or taken by another
// program. Dropping the owner zeroes the text.
void ended(GtkClipboard*, gpointer owner) {
  if (owner == g_owner) g_owner = nullptr;
  g_object_unref(owner);
}

class ClipboardFacility : public Facility {
 public:
  std::string_view name() const override { return "clipboard"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
  void add_operations(OperationTable& table) override {
    table.add("clipboard|clear", {RunOn::kMainThread, [](App&, CallPtr call) {
                                    clear_clipboard_if_owned();
                                    call->resolve(nullptr);
                                  }});
    // The framework's plain write: the same path without the password managers' hint.
    table.add("clipboard|write_text", {RunOn::kMainThread, [](App&, CallPtr call) {
                                         auto text = call->text_arg("text");
                                         if (!text.ok()) return call->reject(text.error());
                                         auto failed = write_clipboard_text(text.value(),
                                                                            ClipboardMark::kPlain);
                                         sodium_memzero(text.value().data(), text.value().size());
                                         if (failed) return call->reject(*failed);
                                         call->resolve(nullptr);
                                       }});
    add_paste_image_operation(table);
  }
};

}  // namespace

std::optional<std::string> write_clipboard_text(std::string_view text, ClipboardMark mark) {
  if (text.size() > static_cast<std::size_t>(G_MAXINT))
    return "The text is too long for the clipboard.";
  GObject* owner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_set_data_full(owner, kTextKey, new HeldText{std::string(text)},
                         [](gpointer held) { delete static_cast<HeldText*>(held); });
  const guint count = mark == ClipboardMark::kSecret ? G_N_ELEMENTS(kTargets) : kTextTargetCount;
  // On success the clipboard calls `ended` for what we held before, then owns `owner`'s
  // reference until `ended` is called for it.
  if (!gtk_clipboard_set_with_owner(clipboard(), kTargets, count, serve, ended, owner)) {
    g_object_unref(owner);
    return "Could not take the clipboard.";
  }
  g_owner = owner;
  return std::nullopt;
}

void clear_clipboard_if_owned() {
  // GTK learns from the display server when another program takes the selection, and calls
  // `ended` then. Even if that news is still on its way, giving up the selection carries the
  // time we took it, and the server ignores it once someone has taken it since.
  if (g_owner && gtk_clipboard_get_owner(clipboard()) == g_owner) gtk_clipboard_clear(clipboard());
}

std::unique_ptr<Facility> clipboard_facility() { return std::make_unique<ClipboardFacility>(); }

}  // namespace quorvane::framework
