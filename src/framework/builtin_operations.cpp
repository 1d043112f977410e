// The framework's own operations: window control and its getters, the web view's zoom, the
// application's identity and the page's event listeners. Granted operations without a
// counterpart on this desktop answer that they are not supported rather than pretend.
#include <functional>

#include "src/framework/app.h"
#include "src/framework/window.h"

namespace quorvane::framework {

namespace {

using WindowAction = std::function<nlohmann::json(Window&, const Call&, std::string&)>;

// Runs `action` on the calling window; `error` set by the action rejects the call.
Operation on_window(WindowAction action) {
  // Each call looks up its window by the label it came from; a missing window, or one without a
  // web view, is rejected. A non-empty error from the action wins over its result, and the result
  // is then dropped.
  return {RunOn::kMainThread, [action = std::move(action)](App& app, CallPtr call) {
            auto* window = app.find_window(call->window_label());
            if (!window || !window->has_webview()) return call->reject("window not found");
            std::string error;
            auto result = action(*window, *call, error);
            if (!error.empty()) return call->reject(error);
            call->resolve(std::move(result));
          }};
}

// Used for actions that return nothing: the page gets null.
Operation simple(std::function<void(Window&)> action) {
  return on_window([action = std::move(action)](Window& w, const Call&, std::string&) {
    action(w);
    return nlohmann::json(nullptr);
  });
}

// Used for read-only queries; the getter's value is the answer and it never sets an error.
Operation getter(std::function<nlohmann::json(Window&)> read) {
  return on_window(
      [read = std::move(read)](Window& w, const Call&, std::string&) { return read(w); });
}

// Geometry is returned as {"x","y"} or {"width","height"} objects, built from the window's inner
// or outer geometry.
nlohmann::json position(const WindowGeometry& g) { return {{"x", g.x}, {"y", g.y}}; }
nlohmann::json size(const WindowGeometry& g) { return {{"width", g.width}, {"height", g.height}}; }

// Answers the same fixed value on every call, without looking at any window.
Operation constant(nlohmann::json value) {
  return {RunOn::kMainThread, [value](App&, CallPtr call) { call->resolve(value); }};
}

Operation listener(bool on) {
  // Needs a string "event" argument; on and off differ only in the flag passed to set_listening.
  return on_window([on](Window& w, const Call& call, std::string& error) {
    auto event = call.text_arg("event");
    if (!event.ok()) {
      error = event.error();
      return nlohmann::json(nullptr);
    }
    w.set_listening(event.value(), on);
    return nlohmann::json(nullptr);
  });
}

}  // namespace

// Registers every built-in name. Each one runs on the main thread, because every entry uses
// on_window, constant or a main-thread lambda.
void add_builtin_operations(OperationTable& table) {
  table.add("window|minimize", simple([](Window& w) { w.minimize(); }));
  table.add("window|maximize", simple([](Window& w) { w.maximize(); }));
  table.add("window|unmaximize", simple([](Window& w) { w.unmaximize(); }));
  table.add("window|toggle_maximize", simple([](Window& w) { w.toggle_maximize(); }));
  // Registered to the same action as window|toggle_maximize.
  table.add("window|internal_toggle_maximize", simple([](Window& w) { w.toggle_maximize(); }));
  table.add("window|close", simple([](Window& w) { w.request_close(); }));
  table.add("window|destroy", simple([](Window& w) { w.destroy(); }));
  table.add("window|start_dragging", simple([](Window& w) { w.start_dragging(); }));
  table.add("window|set_always_on_top",
            on_window([](Window& w, const Call& call, std::string& error) {
              // A missing or non-boolean value rejects the call without touching the window.
              auto value = call.bool_arg("value");
              if (!value.ok())
                error = value.error();
              else
                w.set_always_on_top(value.value());
              return nlohmann::json(nullptr);
            }));
  table.add("window|title", getter([](Window& w) { return w.title(); }));
  table.add("window|scale_factor", getter([](Window& w) { return w.scale_factor(); }));
  table.add("window|inner_position",
            getter([](Window& w) { return position(w.inner_geometry()); }));
  table.add("window|inner_size", getter([](Window& w) { return size(w.inner_geometry()); }));
  table.add("window|outer_position",
            getter([](Window& w) { return position(w.outer_geometry()); }));
  table.add("window|outer_size", getter([](Window& w) { return size(w.outer_geometry()); }));
  table.add("window|is_maximized", getter([](Window& w) { return w.is_maximized(); }));
  table.add("window|is_minimized", getter([](Window& w) { return w.is_minimized(); }));
  table.add("window|is_fullscreen", getter([](Window& w) { return w.is_fullscreen(); }));
  table.add("window|is_focused", getter([](Window& w) { return w.is_focused(); }));
  table.add("window|is_visible", getter([](Window& w) { return w.is_visible(); }));
  table.add("window|is_always_on_top", getter([](Window& w) { return w.is_always_on_top(); }));
  // These are fixed answers: is_decorated reports false, and the five capability queries below
  // report true for every window, whatever its state.
  table.add("window|is_decorated", getter([](Window&) { return false; }));
  for (const char* name : {"window|is_resizable", "window|is_maximizable", "window|is_minimizable",
                           "window|is_closable", "window|is_enabled"}) {
    table.add(name, getter([](Window&) { return true; }));
  }
  // Only the calling window's label is listed, in keeping with app|supports_multiple_windows
  // answering false.
  table.add("window|get_all_windows",
            getter([](Window& w) { return nlohmann::json::array({w.label()}); }));

  table.add("webview|set_webview_zoom",
            on_window([](Window& w, const Call& call, std::string& error) {
              auto value = call.number_arg("value");
              // The zoom must lie in (0, 10]: 0 and -1 are rejected, while 2.5 and 10 are
              // accepted.
              if (!value.ok())
                error = value.error();
              else if (!(value.value() > 0 && value.value() <= 10))
                error = "zoom out of range";
              else
                w.set_zoom(value.value());
              return nlohmann::json(nullptr);
            }));
  table.add("webview|get_all_webviews",
            getter([](Window& w) { return nlohmann::json::array({w.label()}); }));

  // The identity getters answer from the configuration, not from a window, so they are not wrapped
  // in on_window.
  table.add("app|version", {RunOn::kMainThread, [](App& app, CallPtr call) {
                              call->resolve(app.config().identity.version);
                            }});
  table.add("app|name", {RunOn::kMainThread, [](App& app, CallPtr call) {
                           call->resolve(app.config().identity.product_name);
                         }});
  table.add("app|identifier", {RunOn::kMainThread, [](App& app, CallPtr call) {
                                 call->resolve(app.config().identity.identifier);
                               }});
  table.add("app|supports_multiple_windows", constant(false));

  // The page subscribes per window; these set or clear that window's flag for the named event.
  table.add("event|listen", listener(true));
  table.add("event|unlisten", listener(false));
}

}  // namespace quorvane::framework
