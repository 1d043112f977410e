/*
 * Parses the page's JSON text without exceptions and stops building values once nesting reaches
 * kMaxBridgeDepth. It then checks the fields: name must be a string, bytes is optional but must be
 * a boolean, and args is moved out whole.
 */
#include "src/framework/bridge_message.h"

namespace quorvane::framework {

std::optional<BridgeMessage> read_bridge_message(std::string_view text) {
  // The reader itself keeps its own stack; the callback stops it from building anything deeper.
  bool too_deep = false;
  auto message = nlohmann::json::parse(
      text,
      [&too_deep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth >= kMaxBridgeDepth) too_deep = true;
        return !too_deep;
      },
      false);
  if (too_deep || message.is_discarded() || !message.is_object()) return std::nullopt;
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return std::nullopt;
  BridgeMessage read;
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    if (!bytes->is_boolean()) return std::nullopt;
    read.bytes = bytes->get<bool>();
  }
  read.name = std::move(name->get_ref<std::string&>());
  auto args = message.find("args");
  // args of any JSON type passes here unchecked; Call's getters treat a non-object as holding no
  // keys.
  read.args = args == message.end() ? nlohmann::json::object() : std::move(*args);
  return read;
}

}  // namespace quorvane::framework
