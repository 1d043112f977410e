// The desktop application: a builder that records facilities, managed state and handlers, and
// the running application that owns the configuration, the window and the event loop.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "config/app_config.h"
#include "src/framework/call.h"
#include "src/framework/facility.h"
#include "src/framework/operations.h"

namespace quorvane::framework {

class Window;

enum class WindowEvent { kCloseRequested, kFocused, kUnfocused };

class App;
using WindowEventHandler = std::function<void(App&, Window&, WindowEvent)>;
// Takes over the call: returns true when it will answer it, false to leave it to the bridge
// (which then answers "Command {name} not found").
using CommandHandler = std::function<bool(App&, CallPtr&)>;

class App {
 public:
  App(AppConfig config, std::vector<std::unique_ptr<Facility>> facilities,
      std::unordered_map<std::type_index, std::shared_ptr<void>> state,
      WindowEventHandler window_events, CommandHandler commands);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppConfig& config() const { return config_; }

  template <typename T>
  T& state() {
    return *static_cast<T*>(state_.at(std::type_index(typeid(T))).get());
  }

  // The window with this label, or null (main thread only).
  Window* find_window(std::string_view label);
  // Ends the event loop with this exit code; callable from any thread. When the loop is
  // already gone the process ends directly.
  void request_exit(int code);
  // Runs `task` on a worker thread; nothing waits for it.
  static void spawn_async_task(std::function<void()> task);

  // Sends an event to the page when it listens to it (main thread).
  void emit(std::string_view event, const nlohmann::json& payload);

  // Runs the event loop: creates the window `main` when the loop is ready, and ends the
  // process with the requested exit code. Never returns.
  [[noreturn]] void run();

  // For the bridge and the window.
  const OperationTable& operations() const { return operations_; }
  const CommandHandler& command_handler() const { return commands_; }
  void handle_window_event(Window& window, WindowEvent event);

 private:
  void create_main_window();

  AppConfig config_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
  WindowEventHandler window_events_;
  CommandHandler commands_;
  OperationTable operations_;
  std::unique_ptr<Window> main_window_;
  int exit_code_ = 0;

  friend class Builder;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Facility> facility);
  template <typename T>
  Builder& manage(std::shared_ptr<T> value) {
    state_[std::type_index(typeid(T))] = std::move(value);
    return *this;
  }
  Builder& on_window_event(WindowEventHandler handler);
  Builder& invoke_handler(CommandHandler handler);
  // Creates the event loop's context and sets the facilities up in registration order. An
  // error text is the cause of a failed start.
  Result<std::unique_ptr<App>> build(AppConfig config);

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
  WindowEventHandler window_events_;
  CommandHandler commands_;
};

// Ends a failed start: the message on standard error, then immediate termination without
// clean-up (never exit code 0).
[[noreturn]] void fail_fast(const std::string& message);

}  // namespace quorvane::framework
