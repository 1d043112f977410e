#include "src/framework/bridge_message.h"

namespace quorvane::framework {

std::optional<BridgeMessage> read_bridge_message(std::string_view text) {
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return std::nullopt;
  BridgeMessage read;
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    if (!bytes->is_boolean()) return std::nullopt;
    read.bytes = bytes->get<bool>();
  }
  read.name = std::move(name->get_ref<std::string&>());
  auto args = message.find("args");
  read.args = args == message.end() ? nlohmann::json::object() : std::move(*args);
  return read;
}

}  // namespace quorvane::framework
