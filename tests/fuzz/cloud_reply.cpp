// The reply mapping: whatever a cloud service (or anything posing as one) sends back becomes
// the body as JSON, null, or an error text, never an exception or a crash. The first byte
// says how the transfer ended, the next two the status, the rest is the body.
#include "src/sync/cloud_send.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  http::Reply reply;
  reply.ok = data[0] & 1;
  reply.head_complete = data[0] & 2;
  reply.redirecting = data[0] & 4;
  reply.too_large = data[0] & 8;
  reply.too_many_redirects = data[0] & 16;
  reply.status = (data[1] << 8 | data[2]) % 1000;
  reply.body.assign(data + 3, data + size);

  auto answer = sync::map_reply(reply);
  const bool came = reply.head_complete && !reply.redirecting && !reply.too_many_redirects;
  if (!came) {
    fuzz::require(!answer.ok() && answer.error() == "offline", "no reply, yet not offline");
    return 0;
  }
  fuzz::require(answer.ok() == (reply.status >= 200 && reply.status <= 299),
                "the status was not followed");
  if (answer.ok()) {
    // What the page gets is written out as JSON over the bridge.
    answer.value().dump();
  } else {
    fuzz::require(!answer.error().empty(), "an empty error text");
  }
  return 0;
}
