// The window's hooks for the host operations that give the page what the web engine does not
// (each defined beside its operation). Framework-internal: window.cpp
// calls each once for its window and web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorvane::framework {

class Window;

// Notes the person's own paste keystrokes (Ctrl+V, Shift+Insert) in `toplevel`, for
// clipboard|read_image.
void watch_paste_keys(GtkWidget* toplevel);

// Keeps the first file of each real drop on `web_view` for drop|take_file.
void watch_drops(WebKitWebView* web_view);

// Turns media streams on and answers the page's permission requests: the camera alone, for the
// program's own page; everything else is denied.
void allow_camera_only(WebKitWebView* web_view);

// The GTK window of `window`, for dialogs and the screen grab.
GtkWindow* gtk_window_of(Window& window);

}  // namespace quorvane::framework
