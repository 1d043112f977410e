// The program's one window: an undecorated GTK window whose whole client area is the web view
// showing the embedded page. GTK and WebKit stay behind this interface.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "src/framework/call.h"

struct _GtkWindow;  // GTK's window, for the framework's own facilities (host_hooks.h)

namespace quorvane::framework {

class App;

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class Window {
 public:
  // Creates the window and its web view and loads the page; an error text on failure.
  static Result<std::unique_ptr<Window>> create(App& app);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const;
  bool has_webview() const;

  // Window requests; each is a request to the window manager and may be ignored by it.
  void minimize();
  void unminimize();
  void maximize();
  void unmaximize();
  void toggle_maximize();
  void show();
  void focus();
  void request_close();  // like the window manager's close: a close request
  void destroy();
  void start_dragging();
  void set_always_on_top(bool on);
  void set_zoom(double factor);

  std::string title() const;
  bool is_maximized() const;
  bool is_minimized() const;
  bool is_fullscreen() const;
  bool is_focused() const;
  bool is_visible() const;
  bool is_always_on_top() const;
  double scale_factor() const;
  WindowGeometry inner_geometry() const;  // logical pixels
  WindowGeometry outer_geometry() const;

  // Page events: which the page listens to, and delivering one.
  void set_listening(const std::string& event, bool on);
  bool listens(const std::string& event) const;
  void deliver_event(const std::string& event, const nlohmann::json& payload);

  struct Impl;

 private:
  friend ::_GtkWindow* gtk_window_of(Window& window);
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::framework
