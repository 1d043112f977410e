// The window's hooks for the host operations that give the page what the web engine does not:
// the person's paste keystrokes, and dropped files. Framework-internal;
// window.cpp calls each once for its window and web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorvane::framework {

// Notes the person's own paste keystrokes (Ctrl+V, Shift+Insert) in `toplevel`, for
// clipboard|read_image.
void watch_paste_keys(GtkWidget* toplevel);

// Keeps the first file of each real drop on `web_view` for drop|take_file.
void watch_drops(WebKitWebView* web_view);

}  // namespace quorvane::framework
