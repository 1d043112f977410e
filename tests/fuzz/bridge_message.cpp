// The bridge message reader: whatever a script in the page posts is a message or nothing,
// never thrown out of the reader; a message written back out reads back the same.
#include "src/framework/bridge_message.h"

#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = framework::read_bridge_message(fuzz::as_text(data, size));
  if (!message) return 0;
  nlohmann::json again = {
      {"name", message->name}, {"args", message->args}, {"bytes", message->bytes}};
  auto back = framework::read_bridge_message(again.dump());
  fuzz::require(back.has_value(), "a message written back out is refused");
  fuzz::require(
      back->name == message->name && back->args == message->args && back->bytes == message->bytes,
      "a message written back out reads differently");
  return 0;
}
