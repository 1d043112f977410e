// What the page posts over the bridge: the JSON text {"name": text, "args": any JSON value,
// "bytes": true when the page sent raw bytes instead of named arguments}. Read without a web
// view, so every rule is tested on its own.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::framework {

// How deeply values may nest in a message (the message object itself is the first level). The
// commands' arguments need a few levels; a value nested thousands deep would exhaust the stack of
// the recursive copies and writes it later meets.
inline constexpr int kMaxBridgeDepth = 128;

struct BridgeMessage {
  std::string name;
  nlohmann::json args;  // an empty object when the page sent none
  bool bytes = false;
};

// The message, or nothing when the text is not JSON, not an object, nests deeper than
// kMaxBridgeDepth, has no text `name`, or has a `bytes` that is not a boolean.
std::optional<BridgeMessage> read_bridge_message(std::string_view text);

}  // namespace quorvane::framework
