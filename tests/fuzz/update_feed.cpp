// The update feed: any document is a feed or an error text; a feed's version reads back from
// its own text, and choosing this build's entry never fails without a reason.
#include "src/update/feed.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto feed = update::parse_feed(fuzz::as_text(data, size));
  if (!feed.ok()) {
    fuzz::require(!feed.error().empty(), "a refused feed has no reason");
    return 0;
  }
  auto again = update::parse_semver(feed.value().version.text());
  fuzz::require(again.has_value(), "the feed's version does not read back");
  fuzz::require(update::compare_precedence(*again, feed.value().version) == 0,
                "the feed's version reads back as another");
  auto entry = update::choose_entry(feed.value(), update::build_targets());
  if (!entry.ok()) fuzz::require(!entry.error().empty(), "no entry, and no reason");
  update::is_newer(feed.value().version, *update::parse_semver("2.3.0"));
  return 0;
}
