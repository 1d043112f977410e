#include "src/framework/app.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "src/framework/window.h"

namespace quorvane::framework {

namespace {
// Set while the event loop runs; an exit asked for outside it ends the process directly.
std::atomic<bool> g_loop_running{false};
// Set (before the loop counts as stopped) once the loop has ended and the process lets its
// facilities go on its way out: a late exit request, such as the delayed-exit thread's, must not
// cut that short, or the single-instance socket is left behind.
std::atomic<bool> g_ending{false};
std::atomic<int> g_exit_code{0};
}  // namespace

void fail_fast(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

App::App(AppConfig config, std::vector<std::unique_ptr<Facility>> facilities,
         std::unordered_map<std::type_index, std::shared_ptr<void>> state,
         WindowEventHandler window_events, CommandHandler commands)
    : config_(std::move(config)),
      facilities_(std::move(facilities)),
      state_(std::move(state)),
      window_events_(std::move(window_events)),
      commands_(std::move(commands)) {
  add_builtin_operations(operations_);
  for (auto& facility : facilities_) facility->add_operations(operations_);
}

App::~App() = default;

Window* App::find_window(std::string_view label) {
  if (main_window_ && main_window_->label() == label) return main_window_.get();
  return nullptr;
}

void App::request_exit(int code) {
  if (!g_loop_running.load()) {
    if (g_ending.load()) return;
    g_exit_code = code;
    std::fflush(nullptr);
    _exit(code);
  }
  g_exit_code = code;
  g_main_context_invoke(
      nullptr,
      +[](gpointer) -> gboolean {
        // Quitting twice before the loop returns quits it once.
        if (g_loop_running.load()) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void App::spawn_async_task(std::function<void()> task) {
  std::thread([task = std::move(task)] {
    try {
      task();
    } catch (...) {
      // A task answers its call itself; nothing may escape a worker thread.
    }
  }).detach();
}

void App::emit(std::string_view event, const nlohmann::json& payload) {
  if (main_window_) main_window_->deliver_event(std::string(event), payload);
}

void App::handle_window_event(Window& window, WindowEvent event) {
  if (window_events_) window_events_(*this, window, event);
}

void App::create_main_window() {
  auto window = Window::create(*this);
  if (!window.ok()) fail_fast("failed to create the window: " + window.error());
  main_window_ = std::move(window.value());
}

void App::run() {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        static_cast<App*>(data)->create_main_window();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_loop_running = true;
  gtk_main();
  g_ending = true;
  g_loop_running = false;
  // The facilities let go of what they hold outside the process (the single-instance socket);
  // nothing else runs after the loop: the web processes end with ours.
  facilities_.clear();
  std::fflush(nullptr);
  _exit(g_exit_code.load());
}

Builder& Builder::plugin(std::unique_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_events_ = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(AppConfig config) {
  using R = Result<std::unique_ptr<App>>;
  if (!gtk_init_check(nullptr, nullptr)) return R::failure("cannot open the display");
  auto app = std::make_unique<App>(std::move(config), std::move(facilities_), std::move(state_),
                                   std::move(window_events_), std::move(commands_));
  for (auto& facility : app->facilities_) {
    if (auto error = facility->setup(*app)) return R::failure(*error);
  }
  return app;
}

}  // namespace quorvane::framework
