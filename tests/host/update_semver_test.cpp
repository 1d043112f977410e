/*
 * Tests the version helpers. parse_semver accepts only strict MAJOR.MINOR.PATCH with optional
 * pre-release and build parts, and gives back canonical text. compare_precedence orders versions,
 * and build metadata does not count toward that order. drop_leading_v strips v's that callers must
 * remove before parsing.
 */
#include <gtest/gtest.h>

#include "src/update/semver.h"

namespace quorvane::update {
namespace {

TEST(SemVer, ParsesOnlyStrictVersions) {
  struct Case {
    const char* text;
    const char* canonical;  // null: refused
  } cases[] = {
      {"2.3.0", "2.3.0"},
      {"0.0.0", "0.0.0"},
      {"10.20.30", "10.20.30"},
      {"1.0.0-alpha.1", "1.0.0-alpha.1"},
      {"1.0.0-0A.is.legal", "1.0.0-0A.is.legal"},
      {"1.0.0-x-y-z.--", "1.0.0-x-y-z.--"},
      {"1.0.0+001", "1.0.0+001"},  // build identifiers may have leading zeros
      {"1.0.0-rc.1+build.1", "1.0.0-rc.1+build.1"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"18446744073709551616.0.0", nullptr},  // beyond 64 bits
      {"1.0.0-01", nullptr},                  // numeric pre-release with a leading zero
      {"01.0.0", nullptr},
      {"1.0", nullptr},
      {"1.0.0.0", nullptr},
      {"v1.0.0", nullptr},  // the "v" is dropped by the callers, not here
      {"1.0.0-", nullptr},
      {"1.0.0+", nullptr},
      {"1.0.0-a..b", nullptr},
      {"1.0.0-a_b", nullptr},
      {" 1.0.0", nullptr},
      {"1.0.0 ", nullptr},
      {"1.-1.0", nullptr},
      {"+1.0.0", nullptr},
      {"", nullptr},
  };
  // Every accepted case here keeps its input text unchanged as the canonical form.
  for (const auto& c : cases) {
    auto parsed = parse_semver(c.text);
    if (c.canonical) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->text(), c.canonical);
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
}

TEST(SemVer, PrecedenceFollowsTheSemverOrder) {
  // semver.org §11's example chain, then numeric fields compared as numbers.
  const char* ascending[] = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
      "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0-0",
      "2.0.0",        "10.0.0",
  };
  // Each neighbouring pair is compared both ways. For example, 1.2.0 before 1.10.0 shows the
  // fields are compared as numbers, not as text.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = parse_semver(ascending[i]), higher = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(lower && higher);
    EXPECT_LT(compare_precedence(*lower, *higher), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_precedence(*higher, *lower), 0) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(SemVer, BuildMetadataDoesNotCountForPrecedence) {
  auto a = parse_semver("2.4.0+linux.1"), b = parse_semver("2.4.0+linux.2"),
       c = parse_semver("2.4.0");
  // These versions differ only in build metadata, so they rank equal.
  EXPECT_EQ(compare_precedence(*a, *b), 0);
  EXPECT_EQ(compare_precedence(*a, *c), 0);
}

// Only lowercase v's are dropped, and only at the start, however many there are.
TEST(SemVer, DropsEveryLeadingV) {
  EXPECT_EQ(drop_leading_v("v2.4.0"), "2.4.0");
  EXPECT_EQ(drop_leading_v("vv2.4.0"), "2.4.0");
  EXPECT_EQ(drop_leading_v("2.4.0-v1"), "2.4.0-v1");
  EXPECT_EQ(drop_leading_v("V2.4.0"), "V2.4.0");
}

}  // namespace
}  // namespace quorvane::update
