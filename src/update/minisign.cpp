/*
 * Verifies a downloaded installer against a minisign signature using libsodium. The key and the
 * signature arrive as base64 of their whole text files; each file is decoded, split into lines,
 * and its binary lines are decoded again into fixed-size fields. verify_installer runs the steps
 * in order: parse the key, parse the signature, check the Ed25519 signature over the data (or over
 * its BLAKE2b-512 hash when prehashed) and the global signature over the trusted comment, then
 * compare the version named in that comment with the announced one. The first failing step's text
 * is returned, and no text means the installer passed.
 */
#include "src/update/minisign.h"

#include <sodium.h>

#include <cstring>

#include "src/update/semver.h"

namespace quorvane::update {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A signature file is four short lines; anything far larger is not one.
constexpr std::size_t kMaxSignatureText = 16 * 1024;

constexpr const char* kBadSignature = "The update signature is not a minisign signature";
constexpr const char* kBadKey = "The updater public key is not a minisign public key";

// sodium_init is safe to call from several threads and more than once.
bool sodium_ready() { return sodium_init() >= 0; }

// Splits a file into lines (LF or CRLF); one final line break is allowed, nothing after it.
std::optional<std::vector<std::string_view>> file_lines(std::string_view text, std::size_t count) {
  // Each line loses one trailing CR. A single final LF adds no empty line because the loop stops
  // once the text is empty, while a blank line in the middle, or a second final LF, adds a line
  // that is counted.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  // The count must match exactly: 2 for a public key file, 4 for a signature file.
  if (lines.size() != count) return std::nullopt;
  return lines;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
  std::memcpy(out.data(), from, N);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Three bytes for every four characters, plus three spare, is room for any valid input;
  // sodium_base642bin reports the real length.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  using R = Result<PublicKey>;
  auto file = decode_base64(base64_file);
  if (!file) return R::failure("The updater public key is not valid base64");
  auto lines = file_lines(as_text(*file), 2);
  // The first line must be an untrusted comment; its text is not used otherwise.
  if (!lines || !(*lines)[0].starts_with(kUntrustedPrefix)) return R::failure(kBadKey);
  auto binary = decode_base64((*lines)[1]);
  // "Ed", the key id, the Ed25519 public key.
  if (!binary || binary->size() != 2 + 8 + 32 || std::memcmp(binary->data(), "Ed", 2) != 0) {
    return R::failure(kBadKey);
  }
  PublicKey key;
  // Bytes 2 to 9 are the key id and bytes 10 to 41 are the public key.
  copy_into(key.key_id, binary->data() + 2);
  copy_into(key.key, binary->data() + 10);
  return key;
}

Result<Signature> parse_signature(std::string_view base64_file) {
  using R = Result<Signature>;
  // The size is checked before decoding, so an oversized text never gets a decode buffer.
  if (base64_file.size() > kMaxSignatureText) return R::failure(kBadSignature);
  auto file = decode_base64(base64_file);
  if (!file) return R::failure("The update signature is not valid base64");
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  auto lines = file_lines(as_text(*file), 4);
  if (!lines || !(*lines)[0].starts_with(kUntrustedPrefix) ||
      !(*lines)[2].starts_with(kTrustedPrefix)) {
    return R::failure(kBadSignature);
  }
  auto binary = decode_base64((*lines)[1]);
  auto global = decode_base64((*lines)[3]);
  // The algorithm, the key id, the Ed25519 signature; then the 64-byte global signature.
  if (!binary || binary->size() != 2 + 8 + 64 || !global || global->size() != 64) {
    return R::failure(kBadSignature);
  }
  Signature signature;
  // "ED" marks a signature over the BLAKE2b-512 hash of the data and "Ed" a signature over the
  // data itself; any other two bytes are refused.
  if (std::memcmp(binary->data(), "ED", 2) == 0) {
    signature.prehashed = true;
  } else if (std::memcmp(binary->data(), "Ed", 2) != 0) {
    return R::failure("The update signature uses an unsupported algorithm");
  }
  copy_into(signature.key_id, binary->data() + 2);
  copy_into(signature.signature, binary->data() + 10);
  // The trusted comment is kept without its prefix; the global signature covers this text and
  // check_signed_version reads it.
  signature.trusted_comment = std::string((*lines)[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, global->data());
  return signature;
}

std::optional<std::string> verify_signature(std::span<const std::uint8_t> data,
                                            const Signature& signature, const PublicKey& key) {
  // A key id mismatch is reported before any cryptography, with its own message.
  if (signature.key_id != key.key_id) {
    return "The signature was created with a different key than the one provided";
  }
  constexpr const char* kFailed = "The signature verification failed";
  // sodium_init must succeed before the verify functions are used.
  if (!sodium_ready()) return kFailed;
  int verified;
  if (signature.prehashed) {
    // An unkeyed 64-byte hash, the form a prehashed signature is made over.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};  // BLAKE2b-512
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                           key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(),
                                           key.key.data());
  }
  if (verified != 0) return kFailed;
  // The global signature covers the signature followed by the trusted comment's text.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return kFailed;
  }
  return std::nullopt;
}

namespace {

// Equal semantic versions (every part, build metadata included) after dropping leading "v"s;
// equal texts when either is not a semantic version.
bool same_version(std::string_view signed_for, std::string_view announced) {
  signed_for = drop_leading_v(signed_for);
  announced = drop_leading_v(announced);
  auto a = parse_semver(signed_for), b = parse_semver(announced);
  if (a && b) return a->text() == b->text();
  // If either side fails to parse, the texts are compared after dropping leading v's, so "v1.2"
  // matches "1.2".
  return signed_for == announced;
}

}  // namespace

std::optional<std::string> check_signed_version(std::string_view trusted_comment,
                                                std::string_view announced, bool required) {
  constexpr std::string_view kPiece = "version:";
  bool named = false;
  std::string_view rest = trusted_comment;
  // The comment is split on tabs and every piece starting with "version:" is checked, so one
  // mismatching piece refuses the update even when another piece matches.
  for (;;) {
    auto tab = rest.find('\t');
    auto piece = rest.substr(0, tab);
    if (piece.starts_with(kPiece)) {
      named = true;
      // For "file:app.run\tversion:v1.4.0" the signed version is "v1.4.0", which matches an
      // announced 1.4.0.
      auto signed_for = piece.substr(kPiece.size());
      if (!same_version(signed_for, announced)) {
        return "The update was signed for version " + std::string(signed_for) +
               " but the update endpoint announced version " + std::string(announced) +
               ". The endpoint response may have been tampered with to force installing a "
               "different release.";
      }
    }
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  // A comment with no version piece passes unless the setting requires one.
  if (!named && required) {
    return "The update signature does not specify the version it was signed for, which "
           "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
           "`requireSignedVersion`.";
  }
  return std::nullopt;
}

std::optional<std::string> verify_installer(std::span<const std::uint8_t> data,
                                            std::string_view base64_signature,
                                            std::string_view base64_key, std::string_view announced,
                                            bool require_version) {
  // The key is parsed first, so a bad key is reported even when the signature is malformed as
  // well.
  auto key = parse_public_key(base64_key);
  if (!key.ok()) return key.error();
  auto signature = parse_signature(base64_signature);
  if (!signature.ok()) return signature.error();
  if (auto error = verify_signature(data, signature.value(), key.value())) return error;
  // The signed version is compared only after both signatures hold, so the comment it comes from
  // is covered by the verified global signature.
  return check_signed_version(signature.value().trusted_comment, announced, require_version);
}

}  // namespace quorvane::update
