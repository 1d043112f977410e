// clipboard|read_image: the picture the person pastes. The web engine hands the page pasted text
// but no pasted picture, so the host reads it, and only then: within a second of the person's
// own paste keystroke in the window (Ctrl+V, Shift+Insert), once per keystroke. This is the one
// place where the program reads the clipboard.
#include "src/framework/paste_image.h"

#include <gtk/gtk.h>

#include "src/framework/app.h"
#include "src/framework/gobject_ptr.h"
#include "src/framework/host_hooks.h"
#include "src/framework/png_answer.h"

namespace quorvane::framework {

namespace {

constexpr gint64 kPasteWindowUs = G_USEC_PER_SEC;
// A picture of up to 40 million pixels (an 8K screen is 33 million), as PNG up to 32 MiB.
constexpr gint64 kMaxPixels = 40'000'000;
constexpr gsize kMaxPngBytes = 32u << 20;

// When the last paste keystroke came (monotonic microseconds), or 0 once a read used it.
gint64 g_last_paste = 0;

bool is_paste_keystroke(const GdkEventKey* event) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  guint keyval = gdk_keyval_to_lower(event->keyval);
  if (modifiers == GDK_SHIFT_MASK && (keyval == GDK_KEY_Insert || keyval == GDK_KEY_KP_Insert))
    return true;
  if (modifiers != GDK_CONTROL_MASK) return false;
  if (keyval == GDK_KEY_v) return true;
  // On a non-Latin layout Ctrl+V is the key that is V in the first layout group.
  guint base = 0;
  auto* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  return gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), 0,
                                             &base, nullptr, nullptr, nullptr) &&
         gdk_keyval_to_lower(base) == GDK_KEY_v;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  // A key event another program sent to the window (XSendEvent) is not the person's keystroke
  // (GDK marks it as sent).
  if (!event->send_event && is_paste_keystroke(event)) g_last_paste = g_get_monotonic_time();
  return FALSE;  // the page gets the keystroke as usual
}

bool paste_just_happened() {
  const bool recent = g_last_paste != 0 && g_get_monotonic_time() - g_last_paste <= kPasteWindowUs;
  g_last_paste = 0;
  return recent;
}

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto call = take_call(data);
  if (!pixbuf) return call->resolve(nullptr);
  const gint64 pixels = gint64{gdk_pixbuf_get_width(pixbuf)} * gdk_pixbuf_get_height(pixbuf);
  if (pixels > kMaxPixels) return call->reject("The picture is too large.");
  answer_png(retain(pixbuf), std::move(call),
             {"The picture could not be read", "The picture is too large.", kMaxPngBytes});
}

void on_targets(GtkClipboard* board, GdkAtom* targets, gint count, gpointer data) {
  if (!targets || !gtk_targets_include_image(targets, count, FALSE))
    return take_call(data)->resolve(nullptr);
  gtk_clipboard_request_image(board, on_image, data);
}

}  // namespace

void watch_paste_keys(GtkWidget* toplevel) {
  // Connected before the window's own handler, which passes the key on to the web view.
  g_signal_connect(toplevel, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

void add_paste_image_operation(OperationTable& table) {
  table.add("clipboard|read_image", {RunOn::kMainThread, [](App&, CallPtr call) {
                                       if (!paste_just_happened()) return call->resolve(nullptr);
                                       gtk_clipboard_request_targets(clipboard(), on_targets,
                                                                     hold_call(std::move(call)));
                                     }});
}

}  // namespace quorvane::framework
