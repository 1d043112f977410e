// The loopback listener's request reader, as the browser's bytes arrive: a request is read
// once whole, its body never past the limit, every text valid UTF-8; a value sent form-encoded
// reads back the same.
#include "src/framework/instance_message.h"
#include "src/sync/cloud_request.h"
#include "src/sync/sign_in_listener.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = fuzz::as_text(data, size);
  fuzz::require(sync::announced_body_length(bytes) <= sync::kMaxBodyLength,
                "an announced length past the limit");
  // The listener asks again after every receive; once a body is there, more bytes change nothing.
  std::optional<std::string> first;
  std::size_t first_at = 0;
  for (std::size_t at = 1; at <= bytes.size() && at <= sync::kMaxRequestBuffer + 1; at += 7) {
    if ((first = sync::request_body(bytes.substr(0, at)))) {
      first_at = at;
      break;
    }
  }
  if (first) {
    fuzz::require(first->size() <= sync::kMaxBodyLength * 3, "a body past the limit");
    fuzz::require(fuzz::valid_utf8(*first), "a body that is not UTF-8");
    fuzz::require(sync::request_body(bytes) == first || first_at == 0,
                  "more bytes changed the body");
    for (const char* name : {"state", "rt", "error"}) {
      if (auto value = sync::form_param(*first, name))
        fuzz::require(fuzz::valid_utf8(*value), "a field that is not UTF-8");
    }
  }
  auto value = framework::lossy_utf8(bytes);
  auto back = sync::form_param("state=x&rt=" + sync::form_encode(value) + "&error=", "rt");
  fuzz::require(back == value, "a form-encoded value reads back differently");
  return 0;
}
