// Signatures made by Debian's minisign with throw-away keys (tests/fixtures/updates).
#include <gtest/gtest.h>

#include "config/updater_settings.h"
#include "src/update/minisign.h"
#include "tests/host/update_test_support.h"

namespace quorvane::update {
namespace {

using testing::bytes_of;
using testing::fixture_base64;
using testing::read_fixture;
using testing::to_base64;

// The exact texts verify_installer returns, compared whole rather than searched for.
constexpr const char* kDifferentKey =
    "The signature was created with a different key than the one provided";
constexpr const char* kFailed = "The signature verification failed";
constexpr const char* kNoVersion =
    "The update signature does not specify the version it was signed for, which "
    "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
    "`requireSignedVersion`.";

// For example, signed_for("2.5.0", "2.4.0") is the text for a signature naming 2.5.0 when the
// endpoint announced 2.4.0.
std::string signed_for(const char* signed_version, const char* announced) {
  return std::string("The update was signed for version ") + signed_version +
         " but the update endpoint announced version " + announced +
         ". The endpoint response may have been tampered with to force installing a different "
         "release.";
}

TEST(Minisign, VerifiesInstallersAsSigned) {
  const auto installer = bytes_of(read_fixture("installer.sh"));
  auto tampered = installer;
  // Flips the lowest bit of the middle byte. Both this one-bit change and the appended newline
  // below must break verification.
  tampered[tampered.size() / 2] ^= 0x01;
  auto longer = installer;
  longer.push_back('\n');

  // Each case pairs a signature fixture and key with data and an announced version. An announced
  // "v2.4.0" is accepted against a signed 2.4.0, so leading v's do not count.
  struct Case {
    const char* signature;
    const char* key;
    const std::vector<std::uint8_t>* data;
    const char* announced;
    bool require_version;
    std::string expected;  // empty: accepted
  } cases[] = {
      {"signed-2.4.0.minisig", "key-a.pub", &installer, "2.4.0", true, ""},
      {"legacy-2.4.0.minisig", "key-a.pub", &installer, "2.4.0", true, ""},  // "Ed", not hashed
      {"v-prefixed-2.4.0.minisig", "key-a.pub", &installer, "2.4.0", true, ""},
      {"signed-2.4.0.minisig", "key-a.pub", &installer, "v2.4.0", true, ""},
      {"signed-2.4.0.minisig", "key-b.pub", &installer, "2.4.0", true, kDifferentKey},
      {"other-key.minisig", "key-a.pub", &installer, "2.4.0", true, kDifferentKey},
      {"signed-2.4.0.minisig", "key-a.pub", &tampered, "2.4.0", true, kFailed},
      {"legacy-2.4.0.minisig", "key-a.pub", &tampered, "2.4.0", true, kFailed},
      {"signed-2.4.0.minisig", "key-a.pub", &longer, "2.4.0", true, kFailed},
      {"no-version.minisig", "key-a.pub", &installer, "2.4.0", true, kNoVersion},
      {"no-version.minisig", "key-a.pub", &installer, "2.4.0", false, ""},
      {"other-version.minisig", "key-a.pub", &installer, "2.4.0", true,
       signed_for("2.5.0", "2.4.0")},
      // A version, when named, must match even where it is not required.
      {"other-version.minisig", "key-a.pub", &installer, "2.4.0", false,
       signed_for("2.5.0", "2.4.0")},
      {"signed-2.4.0.minisig", "key-a.pub", &installer, "2.4.1", true,
       signed_for("2.4.0", "2.4.1")},
      {"signed-2.4.0.minisig", "key-a.pub", &installer, "2.4.0-rc.1", true,
       signed_for("2.4.0", "2.4.0-rc.1")},
      // Every "version:" piece must name the announced version.
      {"two-versions.minisig", "key-a.pub", &installer, "2.4.0", true,
       signed_for("2.5.0", "2.4.0")},
  };
  for (const auto& c : cases) {
    auto error = verify_installer(*c.data, fixture_base64(c.signature), fixture_base64(c.key),
                                  c.announced, c.require_version);
    // value_or("") turns success into the empty text, so one comparison covers both outcomes.
    EXPECT_EQ(error.value_or(""), c.expected)
        << c.signature << " / " << c.key << " / " << c.announced;
  }
}

// The trusted comment is split into tab-separated pieces. Per these cases, a match needs equality
// after leading v's are dropped: build metadata counts, case counts, and spaces are not trimmed.
// Text that is not a version is compared as it stands.
TEST(Minisign, ComparesSignedVersionsAsVersionsOrAsTexts) {
  struct Case {
    const char* comment;
    const char* announced;
    bool accepted;
  } cases[] = {
      {"version:2.4.0", "2.4.0", true},
      {"timestamp:1\tversion:v2.4.0\tfile:x", "2.4.0", true},
      {"version:vv2.4.0", "v2.4.0", true},
      {"version:2.4.0+build.1", "2.4.0+build.1", true},
      {"version:2.4.0+build.1", "2.4.0+build.2", false},  // a different build is another release
      {"version:2.4.0", "2.4.00", false},                 // not a version: compared as text
      {"version:nightly", "nightly", true},
      {"version:nightly", "Nightly", false},
      {"version: 2.4.0", "2.4.0", false},
      {"version:", "2.4.0", false},
      {"file:version:2.4.0", "2.4.0", false},  // a piece must begin with "version:"
      {"xversion:2.4.0", "2.4.0", false},
  };
  for (const auto& c : cases) {
    // The third argument requires a version. That does not change the outcome here, because every
    // comment either names a version or fails.
    EXPECT_EQ(!check_signed_version(c.comment, c.announced, true).has_value(), c.accepted)
        << c.comment << " / " << c.announced;
  }
}

// The fixture's signature file with one of its four lines replaced.
std::string with_line(int index, const std::string& replacement) {
  auto text = read_fixture("signed-2.4.0.minisig");
  std::vector<std::string> lines;
  // Splits on '\n', so the four-line fixture yields indexes 0 to 3. lines.at() throws for an index
  // beyond the lines found.
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    // When no newline remains, end is npos and substr takes the rest, so a last line without a
    // line break is still kept.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  lines.at(index) = replacement;
  std::string out;
  // Every line gets a trailing newline again, so the rebuilt file always ends with one.
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// The fixture's signature line with another algorithm, or `drop` bytes fewer.
std::string reencoded_signature_line(const char* algorithm, std::size_t drop = 0) {
  // The second line is the base64 signature. Its first two decoded bytes are the algorithm, and
  // `drop` trims bytes from its end. The fixture's line is assumed valid, since the decode result
  // is dereferenced unchecked.
  auto original = read_fixture("signed-2.4.0.minisig");
  auto start = original.find('\n') + 1;
  auto binary = *decode_base64(original.substr(start, original.find('\n', start) - start));
  binary[0] = static_cast<std::uint8_t>(algorithm[0]);
  binary[1] = static_cast<std::uint8_t>(algorithm[1]);
  binary.resize(binary.size() - drop);
  return to_base64({reinterpret_cast<const char*>(binary.data()), binary.size()});
}

TEST(Minisign, RefusesMalformedSignaturesWithClearTexts) {
  constexpr const char* kNotMinisign = "The update signature is not a minisign signature";
  const auto original = read_fixture("signed-2.4.0.minisig");
  std::string crlf;
  // Rebuilds the fixture with every '\n' as "\r\n", which must still parse.
  for (char c : original) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  struct Case {
    const char* what;
    std::string base64_signature;
    std::string expected;  // empty: parses
  } cases[] = {
      {"as made", to_base64(original), ""},
      {"CRLF line ends", to_base64(crlf), ""},
      {"no final line break", to_base64(original.substr(0, original.size() - 1)), ""},
      {"not base64", "not base64!", "The update signature is not valid base64"},
      {"base64 without padding", to_base64(original).substr(0, to_base64(original).find('=')),
       "The update signature is not valid base64"},
      {"base64 with a line break", to_base64(original).insert(40, "\n"),
       "The update signature is not valid base64"},
      {"empty", "", kNotMinisign},
      {"the raw file, not its base64", original, "The update signature is not valid base64"},
      {"three lines", to_base64(original.substr(0, original.rfind('\n', original.size() - 2) + 1)),
       kNotMinisign},
      {"an extra line", to_base64(original + "extra\n"), kNotMinisign},
      {"no untrusted comment prefix", to_base64(with_line(0, "comment: x")), kNotMinisign},
      {"no trusted comment prefix", to_base64(with_line(2, "comment: version:2.4.0")),
       kNotMinisign},
      {"short signature", to_base64(with_line(1, reencoded_signature_line("ED", 1))), kNotMinisign},
      {"short global signature", to_base64(with_line(3, to_base64(std::string(63, 'x')))),
       kNotMinisign},
      {"signature not base64", to_base64(with_line(1, "****")), kNotMinisign},
      {"unknown algorithm", to_base64(with_line(1, reencoded_signature_line("EX"))),
       "The update signature uses an unsupported algorithm"},
      {"huge", to_base64(std::string(20000, 'a')), kNotMinisign},
  };
  // parse_signature returns the parsed signature or an error text, so an empty expected text means
  // it parsed.
  for (const auto& c : cases) {
    auto parsed = parse_signature(c.base64_signature);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error(), c.expected) << c.what;
  }
}

TEST(Minisign, AChangedAlgorithmOrTrustedCommentBreaksTheSignature) {
  const auto installer = bytes_of(read_fixture("installer.sh"));
  const auto key = fixture_base64("key-a.pub");
  // "ED" relabelled "Ed": the signature is then checked over the raw bytes and fails.
  auto relabelled = to_base64(with_line(1, reencoded_signature_line("Ed")));
  // Checked over raw bytes, the signature fails.
  EXPECT_EQ(verify_installer(installer, relabelled, key, "2.4.0", true).value_or(""), kFailed);
  // A trusted comment edited to name another version: the global signature no longer holds.
  auto edited = to_base64(
      with_line(2, "trusted comment: timestamp:1700000000\tfile:installer.sh\tversion:2.5.0"));
  // The announced 2.5.0 matches the edited comment. The only failure left is the global signature,
  // which covers the trusted comment.
  EXPECT_EQ(verify_installer(installer, edited, key, "2.5.0", true).value_or(""), kFailed);
}

TEST(Minisign, ReadsPublicKeyFiles) {
  auto configured = updater_settings_json()["pubkey"].get<std::string>();
  // The configured key is a whole key file in base64, 152 characters long.
  EXPECT_EQ(configured.size(), 152u);
  EXPECT_TRUE(parse_public_key(configured).ok());
  EXPECT_TRUE(parse_public_key(fixture_base64("key-a.pub")).ok());

  const auto file = read_fixture("key-a.pub");
  // The text between the first and last newline, which is the key line of the two-line file.
  const auto key_line = file.substr(file.find('\n') + 1, file.rfind('\n') - file.find('\n') - 1);
  struct Case {
    const char* what;
    std::string base64;
  } refused[] = {
      {"only the key line", to_base64(key_line + "\n")},
      {"a signature file", fixture_base64("signed-2.4.0.minisig")},
      {"not base64", "RWR7cuE56To1t!"},
      {"empty", ""},
      {"an extra line", to_base64(file + "more\n")},
      {"no comment prefix", to_base64("comment\n" + key_line + "\n")},
  };
  // Each refused form must fail, including a bare key line and a signature file passed as a key.
  for (const auto& c : refused) EXPECT_FALSE(parse_public_key(c.base64).ok()) << c.what;
}

}  // namespace
}  // namespace quorvane::update
