// minisign keys and signatures as they come in the feed and the build: any text is a key, a
// signature or an error text, and a parsed signature is checked against data without harm.
#include "src/update/minisign.h"

#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

namespace {

// The release key of tests/fixtures/updates/key-a.pub.
constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjYzNTNBRTkzOUUxNzI3QgpSV1I3Y3VFNTZUbzF0"
    "b1hmTFZtZ3RsMUZsVWpKYzkzYzlaRGxuaVBpekl0aXVHajNycVFnWjdQZwo=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  if (auto decoded = update::decode_base64(text)) {
    fuzz::require(decoded->size() == text.size() / 4 * 3 - (text.ends_with("==")  ? 2
                                                            : text.ends_with("=") ? 1
                                                                                  : 0),
                  "base64 decoded to the wrong length");
  }
  auto key = update::parse_public_key(text);
  if (!key.ok()) fuzz::require(!key.error().empty(), "a refused key has no reason");
  auto signature = update::parse_signature(text);
  if (!signature.ok()) {
    fuzz::require(!signature.error().empty(), "a refused signature has no reason");
  } else {
    auto release_key = update::parse_public_key(kKey);
    fuzz::require(release_key.ok(), "the fixture key is refused");
    const std::uint8_t payload[] = {'#', '!', '/', 'b', 'i', 'n'};
    auto verdict = update::verify_signature(payload, signature.value(), release_key.value());
    fuzz::require(verdict.has_value(), "a forged signature was accepted");
    update::check_signed_version(signature.value().trusted_comment, "2.4.0", true);
  }
  update::check_signed_version(text, "2.4.0", true);
  auto verdict = update::verify_installer({data, size}, text, kKey, "2.4.0", true);
  fuzz::require(verdict.has_value(), "an installer passed with a forged signature");
  return 0;
}
