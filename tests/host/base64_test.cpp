#include "src/secure/base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::secure {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string decoded(std::string_view text) {
  auto out = base64_decode(text);
  if (!out) return "<invalid>";
  return std::string(reinterpret_cast<const char*>(out->data()), out->size());
}

// RFC 4648 section 10 vectors, both ways.
TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(bytes(plain)), encoded) << plain;
    EXPECT_EQ(decoded(encoded), plain) << encoded;
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    std::span<const std::uint8_t> part(all.data(), n);
    auto back = base64_decode(base64_encode(part));
    ASSERT_TRUE(back) << n;
    EXPECT_TRUE(std::equal(part.begin(), part.end(), back->data(), back->data() + back->size()))
        << n;
  }
  // The 32-byte vault key: 44 characters ending in one "=".
  auto key = base64_encode(std::span(all.data(), 32));
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(key.substr(42), "A=");
}

TEST(Base64, StrictReadingRefusesNonCanonicalText) {
  const char* cases[] = {
      "Zg",          // padding missing
      "Zg=",         // padding short
      "Zm8",         // padding missing after two bytes
      "Zg===",       // too much padding
      "Zm9v====",    // a whole group of padding
      "====",        // nothing but padding
      "Zh==",        // non-zero bits left over (RFC 4648 section 3.5)
      "Zm9=",        // non-zero bits left over after two bytes
      "Z===",        // a lone character
      "Zg==Zg==",    // padding inside the text
      "Z=g=",        // padding between characters
      "Zm9v YmFy",   // white space
      "Zm9vYmFy\n",  // a final newline
      "Zm9-YmFy",    // the URL-safe alphabet
      "Zm9_YmFy",
      "Zm9vYmF\xff",  // a byte outside ASCII
  };
  for (const char* text : cases) EXPECT_EQ(decoded(text), "<invalid>") << text;
  EXPECT_EQ(decoded(std::string_view("Zm9v\0mFy", 8)), "<invalid>");
  EXPECT_EQ(decoded("+/+/"), "\xfb\xff\xbf");
}

}  // namespace
}  // namespace quorvane::secure
