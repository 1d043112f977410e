// Semantic versions: a version reads back from its canonical text with the same parts, and
// precedence is a total order (reflexive, antisymmetric against a few fixed versions).
#include "src/update/semver.h"

#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  update::drop_leading_v(text);
  auto version = update::parse_semver(text);
  if (!version) return 0;
  auto again = update::parse_semver(version->text());
  fuzz::require(again.has_value(), "a version's own text is refused");
  fuzz::require(again->major == version->major && again->minor == version->minor &&
                    again->patch == version->patch && again->pre == version->pre &&
                    again->build == version->build,
                "a version's own text reads back differently");
  fuzz::require(update::compare_precedence(*version, *again) == 0, "a version differs from itself");
  for (const char* other :
       {"0.0.0", "2.4.0", "2.4.0-rc.1", "2.4.0-rc.1.x", "18446744073709551615.0.0"}) {
    auto fixed = *update::parse_semver(other);
    int there = update::compare_precedence(*version, fixed);
    int back = update::compare_precedence(fixed, *version);
    fuzz::require((there > 0) == (back < 0) && (there == 0) == (back == 0),
                  "precedence is not antisymmetric");
  }
  return 0;
}
