/*
 * Checks the page-serving helpers. resolve_asset_path maps request paths onto an AssetMap.
 * fill_nonces swaps each placeholder for a value from a caller-given generator and records what it
 * used. compose_policy adds 'self', hashes and nonces to only certain directives of a configured
 * policy. os_random_u64 gives distinct draws.
 */
#include "src/framework/page_policy.h"

#include <gtest/gtest.h>

namespace quorvane::framework {
namespace {

// Every asset shares this single zero byte; only the map's keys matter to path resolution.
const unsigned char kByte = 0;
const AssetMap kAssets{
    {"/index.html", {&kByte, 1}}, {"/help.html", {&kByte, 1}}, {"/docs/index.html", {&kByte, 1}}};

// "/help" and "/help/" find "/help.html", and "/docs" finds "/docs/index.html". Unknown paths and
// the encoded "../" path fall back to "/index.html".
TEST(ResolveAssetPath, EveryPathYieldsAnAsset) {
  struct Case {
    const char* path;
    const char* asset;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/help", "/help.html"},
      {"/help/", "/help.html"},
      {"/docs", "/docs/index.html"},
      {"/nothing/here", "/index.html"},
      {"/..%2F..%2Fetc", "/index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_asset_path(c.path, kAssets), std::optional<std::string>(c.asset)) << c.path;
  }
}

// With an empty map there is no "/index.html" to fall back to, so nothing resolves.
TEST(ResolveAssetPath, NoneWithoutThePage) {
  EXPECT_EQ(resolve_asset_path("/", AssetMap{}), std::nullopt);
}

TEST(FillNonces, EachPlaceholderGetsItsOwnNonce) {
  // Counting down gives each placeholder a different value and shows they are used in page order.
  std::uint64_t next = 18446744073709551615ull;  // the largest nonce is written in full
  std::vector<std::string> nonces;
  auto page = fill_nonces(
      "<a n=\"@N@\"><b n=\"@N@\">", "@N@", [&] { return next--; }, nonces);
  EXPECT_EQ(page, "<a n=\"18446744073709551615\"><b n=\"18446744073709551614\">");
  EXPECT_EQ(nonces, (std::vector<std::string>{"18446744073709551615", "18446744073709551614"}));
}

TEST(FillNonces, PageWithoutPlaceholderIsUnchanged) {
  std::vector<std::string> nonces;
  EXPECT_EQ(fill_nonces(
                "<p>", "@N@", [] { return 1; }, nonces),
            "<p>");
  EXPECT_TRUE(nonces.empty());
}

// The hashes go only to script-src, and the nonce goes only to style-src as 'nonce-42'. Each gets
// 'self' first, while default-src and img-src are untouched.
TEST(ComposePolicy, AddsSelfHashesAndNonceToTheirDirectivesOnly) {
  auto policy = compose_policy(
      "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'self' "
      "data:",
      {"'sha256-A'", "'sha256-B'"}, {}, {"42"});
  EXPECT_EQ(policy,
            "default-src 'none'; style-src 'unsafe-inline' 'self' 'nonce-42'; "
            "script-src 'unsafe-inline' 'self' 'sha256-A' 'sha256-B'; img-src 'self' data:");
}

TEST(ComposePolicy, NoHashesOrNoncesLeavesThePolicyAsConfigured) {
  const char* configured = "default-src 'none'; script-src 'unsafe-inline'";
  EXPECT_EQ(compose_policy(configured, {}, {}, {}), configured);
}

// script-src already has 'self', so only the hash is appended.
TEST(ComposePolicy, SelfIsNotAddedTwice) {
  EXPECT_EQ(compose_policy("script-src 'self'", {"'sha256-A'"}, {}, {}),
            "script-src 'self' 'sha256-A'");
}

// Two 64-bit draws could match only by a one in 2^64 chance.
TEST(OsRandom, TwoDrawsDiffer) { EXPECT_NE(os_random_u64(), os_random_u64()); }

}  // namespace
}  // namespace quorvane::framework
