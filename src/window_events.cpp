#include "src/window_events.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace quorvane {

namespace {

using namespace std::chrono_literals;

// How long a close request waits for the page before the program ends by itself.
constexpr auto kCloseGrace = 1s + 500ms;

enum class MemoryLevel { kNormal = 0, kLow = 1 };

// Ends the program 1.5 seconds after a close request, however the page behaves. Every request
// starts one; whichever exit comes first ends the process, the others find it gone.
void* delayed_exit_thread(void* app) {
  std::this_thread::sleep_for(kCloseGrace);
  static_cast<framework::App*>(app)->request_exit(0);
  return nullptr;
}

void start_delayed_exit(framework::App& app) {
  pthread_t thread;
  // The application lives until the process ends (its loop never returns), so the thread may
  // hold it without ownership.
  if (pthread_create(&thread, nullptr, delayed_exit_thread, &app) != 0) {
    framework::fail_fast("failed to spawn thread");
  }
  pthread_setname_np(thread, "delayed-exit");
  pthread_detach(thread);
}

// Sets the memory-usage target of the window's web view, where the engine has one. WebKitGTK
// offers no such control (its web process answers the system's memory pressure by itself), so
// there is no interface to find and nothing to set; like an engine too old for it, that is
// not reported.
void set_webview_memory_level(MemoryLevel, framework::Window&) {}

}  // namespace

void handle_window_event(framework::App& app, framework::Window&, framework::WindowEvent event) {
  switch (event) {
    case framework::WindowEvent::kCloseRequested:
      // The close is not prevented here: the window holds it while the page handles it.
      start_delayed_exit(app);
      return;
    case framework::WindowEvent::kFocused:
    case framework::WindowEvent::kUnfocused:
      // Always the main window's web view, whichever window the event came from.
      if (auto* main = find_main_window(app)) {
        set_webview_memory_level(
            event == framework::WindowEvent::kFocused ? MemoryLevel::kNormal : MemoryLevel::kLow,
            *main);
      }
      return;
  }
}

framework::Window* find_main_window(framework::App& app) {
  auto* window = app.find_window("main");
  return window && window->has_webview() ? window : nullptr;
}

}  // namespace quorvane
