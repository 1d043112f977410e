// Routes the page's calls: framework operations ("facility|op") after the permission check,
// everything else to the program's command handler. Every call is answered exactly once.
#include <string>

#include "src/framework/app.h"
#include "src/framework/bridge_message.h"
#include "src/framework/bridge_script.h"
#include "src/framework/gobject_ptr.h"
#include "src/framework/webview_parts.h"
#include "src/framework/window.h"

namespace quorvane::framework {

namespace {

// Connects the page's script messages to the program. The bridge script is injected into the top
// frame of the program's own pages, and each message posted to the "quorvane" handler arrives in
// on_message. There the sender's URI and the message's form are checked, and a Call is built with
// a responder that replies through WebKit. route then sends the call either to the operation
// table, after the permission check for the calling window, or to the command handler.
constexpr const char* kHandlerName = "quorvane";

// Holds raw pointers to what the bridge serves; the context is deleted when the signal handler is
// disconnected, not together with the app or the window.
struct BridgeContext {
  App* app;
  Window* window;
  WebKitWebView* web_view;
};

struct ReplyDeleter {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};

// The reply and the JS context are referenced and held by shared pointers, so the responder can be
// copied and run later, even from a queued delivery, while both stay alive. Answers go back as the
// JSON text {"ok": value} or {"err": value}.
Call::Responder responder_for(WebKitScriptMessageReply* reply, JSCContext* js) {
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                 ReplyDeleter{});
  auto context = std::shared_ptr<JSCContext>(static_cast<JSCContext*>(g_object_ref(js)),
                                             [](JSCContext* c) { g_object_unref(c); });
  return [held, context](bool ok, const nlohmann::json& value) {
    nlohmann::json envelope = ok ? nlohmann::json{{"ok", value}} : nlohmann::json{{"err", value}};
    // Invalid UTF-8 in strings is replaced instead of throwing, so the dump cannot fail here.
    auto text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto reply_value = adopt(jsc_value_new_string(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(held.get(), reply_value.get());
  };
}

void run_operation(App& app, const Operation& operation, CallPtr call) {
  if (operation.run_on == RunOn::kMainThread) {
    operation.run(app, std::move(call));
    return;
  }
  // The move-only call is wrapped in a shared holder so that the task's lambda stays copyable.
  auto shared = std::make_shared<CallPtr>(std::move(call));
  auto run = operation.run;
  App::spawn_async_task([&app, run, shared] { run(app, std::move(*shared)); });
}

void route(App& app, Window& window, CallPtr call) {
  const auto& name = call->name();
  if (name.find('|') != std::string::npos) {
    // Permissions are granted per operation name and window label; a denied call is rejected
    // before the table is consulted.
    if (!app.config().permissions.allows(name, window.label())) {
      return call->reject(name + " not allowed on window " + window.label());
    }
    const auto* operation = app.operations().find(name);
    if (!operation) return call->reject(name + " is not supported on this system");
    return run_operation(app, *operation, std::move(call));
  }
  const auto& commands = app.command_handler();
  // A handler that takes the call (moving it out) or answers it returns true. If it returns false
  // after emptying call, nothing more is sent.
  if (commands && commands(app, call)) return;
  if (call) call->reject("Command " + name + " not found");
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<BridgeContext*>(data);
  auto respond = responder_for(reply, jsc_value_get_context(value));
  // The current URI is checked on every message, so a page reached by navigating elsewhere is
  // refused even though the handler stays registered.
  if (!shows_own_page(bridge->web_view)) {
    respond(false, "calls are accepted only from the program's own page");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    respond(false, "malformed bridge message");
    return TRUE;
  }
  g_autofree char* text = jsc_value_to_string(value);
  auto message = read_bridge_message(text);
  if (!message) {
    respond(false, "malformed bridge message");
    return TRUE;
  }
  auto call = std::make_unique<Call>(std::move(message->name), std::move(message->args),
                                     message->bytes, bridge->window->label(), std::move(respond));
  try {
    route(*bridge->app, *bridge->window, std::move(call));
  } catch (const std::exception&) {
    // The call was answered by its destructor; exceptions never cross into WebKit.
  }
  return TRUE;
}

}  // namespace

bool is_own_page_uri(const char* uri) {
  return uri && g_str_has_prefix(uri, "quorvane://localhost/");
}

bool shows_own_page(WebKitWebView* web_view) {
  return is_own_page_uri(webkit_web_view_get_uri(web_view));
}

void attach_bridge(WebKitUserContentManager* content, WebKitWebView* web_view, App& app,
                   Window& window) {
  const char* allow[] = {"quorvane://localhost/*", nullptr};
  // The script is injected only into the top frame, at document start, and only on URIs matching
  // the allow list, so it exists before the page's own code runs.
  auto script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  auto* context = new BridgeContext{&app, &window, web_view};
  g_signal_connect_data(
      content, "script-message-with-reply-received::quorvane", G_CALLBACK(on_message), context,
      [](gpointer data, GClosure*) { delete static_cast<BridgeContext*>(data); }, GConnectFlags{});
}

}  // namespace quorvane::framework
