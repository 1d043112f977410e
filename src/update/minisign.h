// minisign public keys and signatures (https://jedisct1.github.io/minisign/), checked with
// libsodium: Ed25519 over the file ("Ed") or over its BLAKE2b-512 hash ("ED"), and the global
// signature over the signature and its trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/framework/call.h"

namespace quorvane::update {

using framework::Result;

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Standard padded base64, strictly: no white space, no missing padding, no stray bits.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// The base64 of a public-key file: an untrusted comment line, then the key line.
Result<PublicKey> parse_public_key(std::string_view base64_file);
// The base64 of a signature file: untrusted comment, signature, trusted comment, global
// signature.
Result<Signature> parse_signature(std::string_view base64_file);

// Checks the key id, the signature over `data` and the global signature over the trusted
// comment. An error text, or nothing when all hold.
std::optional<std::string> verify_signature(std::span<const std::uint8_t> data,
                                            const Signature& signature, const PublicKey& key);

// Checks that a trusted comment names `announced` in a tab-separated "version:" piece (every
// such piece must name it). `required`: a comment without one is refused.
std::optional<std::string> check_signed_version(std::string_view trusted_comment,
                                                std::string_view announced, bool required);

// Everything an installer must pass: the signature (base64 file text, as in the feed) is
// parsed, checked against `base64_key` and must name `announced`.
std::optional<std::string> verify_installer(std::span<const std::uint8_t> data,
                                            std::string_view base64_signature,
                                            std::string_view base64_key, std::string_view announced,
                                            bool require_version);

}  // namespace quorvane::update
