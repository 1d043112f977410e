#include "src/window_events.h"

namespace quorvane {

void handle_window_event(framework::App&, framework::Window&, framework::WindowEvent) {}

framework::Window* find_main_window(framework::App& app) {
  auto* window = app.find_window("main");
  return window && window->has_webview() ? window : nullptr;
}

}  // namespace quorvane
