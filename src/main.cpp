// Quorvane's entry: assembles the application, builds its configuration on a thread of its
// own, and runs the event loop until the program ends.
#include <pthread.h>
#include <sodium.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>

#include "config/app_config.h"
#include "src/commands.h"
#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/webview_parts.h"
#include "src/http/transfer.h"
#include "src/update/updater_facility.h"
#include "src/update/waiting.h"
#include "src/window_events.h"

namespace {

using namespace quorvane;

// A later launch handed over: bring the window back. What it was given changes nothing; each
// request goes to the window manager, which may ignore it.
void on_second_instance(framework::App& app, const std::vector<std::string>&, const std::string&) {
  auto* window = find_main_window(app);
  if (!window) return;
  window->unminimize();
  window->show();
  window->focus();
}

void* context_builder_thread(void* out) {
  *static_cast<AppConfig*>(out) = build_app_context();
  return nullptr;
}

AppConfig build_config_on_own_thread() {
  constexpr std::size_t kStackSize = 0x800000;  // 8 MiB
  AppConfig config;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, context_builder_thread, &config);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    framework::fail_fast(std::string("unable to create thread with 8MiB stack: ") +
                         std::strerror(error));
  }
  pthread_join(thread, nullptr);
  return config;
}

}  // namespace

int main(int, char** argv) {
  // Decrypted secrets pass through this process: never into a core file.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // libsodium wants its one initialisation before the first random bytes (nonces, master key).
  if (sodium_init() < 0) framework::fail_fast("failed to start Quorvane: libsodium is unusable");
  // libcurl's global state, set up once before any thread could make a request.
  http::global_init();
  framework::remember_arguments(argv);

  framework::Builder builder;
  builder.plugin(framework::single_instance_facility(on_second_instance))
      .plugin(framework::autostart_facility({}))
      .plugin(framework::clipboard_facility())
      .plugin(framework::opener_facility())
      .plugin(framework::drop_facility())
      .plugin(framework::dialog_facility())
      .plugin(framework::screen_facility())
      .plugin(framework::appearance_facility())
      .plugin(updater_facility())
      .manage(std::make_shared<Waiting>())
      .on_window_event(handle_window_event)
      .invoke_handler(dispatch_command);

  auto config = build_config_on_own_thread();
  auto app = builder.build(std::move(config));
  if (!app.ok()) framework::fail_fast("failed to start Quorvane: " + app.error());
  app.value()->run();
}
