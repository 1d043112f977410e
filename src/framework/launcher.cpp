/*
 * Runs GIO's default-handler launch on the thread that owns the default main context and hands the
 * outcome back to the caller. A caller that already owns that context launches directly. Any other
 * caller packs the address and a promise into a Launch, passes it to g_main_context_invoke_full,
 * and blocks on the future until the callback has set it.
 */
#include "src/framework/launcher.h"

#include <gio/gio.h>

#include <future>
#include <memory>

namespace quorvane::framework {

namespace {

std::optional<std::string> launch(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  // GIO can fail without filling `error`, so a fixed text stands in for its message.
  std::string message = error ? error->message : "no handler for this URL";
  g_clear_error(&error);
  return message;
}

struct Launch {
  std::string uri;
  std::promise<std::optional<std::string>> done;
};

}  // namespace

std::optional<std::string> open_with_default_handler(const std::string& uri) {
  if (g_main_context_is_owner(g_main_context_default())) return launch(uri);
  // Queued for the main loop (or run here at once when no loop owns the context).
  auto job = std::make_unique<Launch>(Launch{uri, {}});
  auto answer = job->done.get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* job = static_cast<Launch*>(data);
        job->done.set_value(launch(job->uri));
        return G_SOURCE_REMOVE;
      },
      job.release(), +[](gpointer data) { delete static_cast<Launch*>(data); });
  return answer.get();
}

}  // namespace quorvane::framework
