/*
 * Tests the update feed. parse_feed turns a JSON document into a feed or an error, choose_entry
 * picks the download entry for an ordered list of targets, and is_newer compares semantic
 * versions. update_targets builds that list with the kind-specific target first, and build_targets
 * gives the list for this build. Every parse error is checked as the same prefix followed by a
 * specific reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/update/feed.h"

namespace quorvane::update {
namespace {

// Order matters: choose_entry tries the -run target before the plain one.
const std::vector<std::string> kTargets = {"linux-x86_64-run", "linux-x86_64"};

TEST(UpdateTargets, KindFirstThenThePlainTarget) {
  EXPECT_EQ(update_targets("linux-x86_64", "run"),
            (std::vector<std::string>{"linux-x86_64-run", "linux-x86_64"}));
  // An empty kind adds no suffixed target and leaves just the plain one.
  EXPECT_EQ(update_targets("linux-x86_64", ""), (std::vector<std::string>{"linux-x86_64"}));
#if defined(__x86_64__)
  // Checked only on x86-64 builds, where build_targets is expected to give exactly kTargets.
  EXPECT_EQ(build_targets(), kTargets);
#endif
}

TEST(Feed, ReadsWellFormedFeeds) {
  struct Case {
    const char* json;
    const char* version;
    const char* url;  // the entry chosen for kTargets
  } cases[] = {
      {R"({"version":"2.4.0","url":"https://x/a","signature":"s"})", "2.4.0", "https://x/a"},
      {R"({"version":"v2.4.0","notes":"n","pub_date":"2024-05-01T10:00:00Z",
           "url":"https://x/a","signature":"s"})",
       "2.4.0", "https://x/a"},
      {R"({"version":"2.4.0-rc.1","pub_date":"2024-05-01T10:00:00.123+02:00",
           "platforms":{"linux-x86_64":{"url":"https://x/plain","signature":"s"},
                        "linux-x86_64-run":{"url":"https://x/run","signature":"s"}}})",
       "2.4.0-rc.1", "https://x/run"},
      {R"({"version":"2.4.0","platforms":{"linux-x86_64":{"url":"https://x/plain","signature":"s"},
           "windows-x86_64":{"url":"https://x/win","signature":"s"}}})",
       "2.4.0", "https://x/plain"},
      // Plain fields beside `platforms` are not used for a target it lacks.
      {R"({"version":"2.4.0","notes":null,"pub_date":null,"url":"https://x/a","signature":"s",
           "platforms":{"linux-x86_64":{"url":"https://x/p","signature":"s"}}})",
       "2.4.0", "https://x/p"},
  };
  for (const auto& c : cases) {
    auto feed = parse_feed(c.json);
    ASSERT_TRUE(feed.ok()) << c.json << ": " << feed.error();
    EXPECT_EQ(feed.value().version.text(), c.version);
    auto entry = choose_entry(feed.value(), kTargets);
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(entry.value().url, c.url);
    EXPECT_EQ(entry.value().signature, "s");
  }
}

TEST(Feed, RefusesMalformedFeedsWithTheReason) {
  struct Case {
    std::string json;
    const char* reason;
  } cases[] = {
      {"", "it is not JSON"},
      {"{\"version\":\"2.4.0\"", "it is not JSON"},
      {"<html>Not here</html>", "it is not JSON"},
      {"[1,2]", "it is not a JSON object"},
      {R"({"url":"https://x","signature":"s"})", "it has no text `version`"},
      {R"({"version":240,"url":"https://x","signature":"s"})", "it has no text `version`"},
      {R"({"version":"2.4","url":"https://x","signature":"s"})",
       "`version` is not a semantic version"},
      {R"({"version":"latest","url":"https://x","signature":"s"})",
       "`version` is not a semantic version"},
      {R"({"version":"2.4.0","notes":5,"url":"https://x","signature":"s"})",
       "`notes` is not a text"},
      {R"({"version":"2.4.0","pub_date":"yesterday","url":"https://x","signature":"s"})",
       "`pub_date` is not an RFC 3339 date-time"},
      {R"({"version":"2.4.0","signature":"s"})", "the feed has no text `url`"},
      {R"({"version":"2.4.0","url":"https://x"})", "the feed has no text `signature`"},
      {R"({"version":"2.4.0","url":"https://x","signature":null})",
       "the feed has no text `signature`"},
      {R"({"version":"2.4.0","platforms":[]})", "`platforms` is not an object"},
      {R"({"version":"2.4.0","platforms":{"linux-x86_64":"https://x"}})",
       "the entry for linux-x86_64 is not an object"},
      {R"({"version":"2.4.0","platforms":{"linux-x86_64":{"url":"https://x"}}})",
       "the entry for linux-x86_64 has no text `signature`"},
      {"{\"version\":\"2.4.0\",\"url\":\"https://x\",\"signature\":\"\xff\"}", "it is not JSON"},
  };
  // Each case checks the whole message. A null signature counts as missing, and a raw 0xFF byte
  // inside a string is not valid UTF-8, so that document is not JSON.
  for (const auto& c : cases) {
    auto feed = parse_feed(c.json);
    ASSERT_FALSE(feed.ok()) << c.json;
    EXPECT_EQ(feed.error(), "Could not read the update feed: " + std::string(c.reason)) << c.json;
  }
}

TEST(Feed, DeeplyNestedOrHugeDocumentsAreRefusedWithoutHarm) {
  // Half a million nested arrays, a megabyte of unclosed brackets and a version of about a million
  // digits must each come back as an error.
  std::string nested(500000, '[');
  nested += std::string(500000, ']');
  EXPECT_FALSE(parse_feed(nested).ok());
  std::string unclosed(1 << 20, '[');
  EXPECT_FALSE(parse_feed(unclosed).ok());
  std::string long_version = R"({"version":")" + std::string(1 << 20, '9') + R"(.0.0"})";
  EXPECT_FALSE(parse_feed(long_version).ok());
}

TEST(Feed, NamesTheTargetsTriedWhenNoneIsPresent) {
  auto feed = parse_feed(
      R"({"version":"2.4.0","platforms":{"windows-x86_64-nsis":{"url":"https://x","signature":"s"}}})");
  ASSERT_TRUE(feed.ok());
  auto entry = choose_entry(feed.value(), kTargets);
  ASSERT_FALSE(entry.ok());
  // The message lists kTargets in the order they were tried.
  EXPECT_EQ(entry.error(),
            "None of the fallback platforms `[\"linux-x86_64-run\", \"linux-x86_64\"]` were found "
            "in the response `platforms` object");
}

TEST(Feed, OnlyANewerVersionIsAnUpdate) {
  // Compared against 2.3.0: a pre-release of 2.3.0 ranks below it and build metadata does not
  // count, so neither is newer, while 3.0.0-alpha is above every 2.x.
  auto running = *parse_semver("2.3.0");
  struct Case {
    const char* announced;
    bool newer;
  } cases[] = {
      {"2.4.0", true},  {"2.3.1", true},       {"3.0.0-alpha", true},    {"2.3.0", false},
      {"2.2.9", false}, {"2.3.0-rc.1", false}, {"2.3.0+build.5", false}, {"1.99.99", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer(*parse_semver(c.announced), running), c.newer) << c.announced;
  }
}

}  // namespace
}  // namespace quorvane::update
