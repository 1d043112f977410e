// Sealing bytes so that only this user on this machine can open them again: AES-256-GCM under
// the user's master key from the key store, with a fresh nonce and the fixed entropy text as
// associated data.
//
// Sealed blob, version 1:  0x01 | nonce (12 bytes) | ciphertext (as long as the bytes) | tag (16)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/framework/call.h"
#include "src/secure/key_store.h"
#include "src/secure/secret_bytes.h"

namespace quorvane::secure {

// The same 26 bytes in every version: a blob sealed with it opens only with it.
inline constexpr std::string_view kSealEntropy = "Quorvane vault key seal v1";
static_assert(kSealEntropy.size() == 26);

inline constexpr std::uint8_t kSealVersion = 1;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

inline constexpr std::string_view kSealedKeyUnavailable = "sealed key unavailable";

// AES-256-GCM under `key` (32 bytes) with `aad` as associated data and a fresh random nonce;
// nothing when the cipher refuses the key.
std::optional<std::vector<std::uint8_t>> aes_gcm_seal(const SecretBytes& key,
                                                      std::span<const std::uint8_t> plain,
                                                      std::span<const std::uint8_t> aad);
// The opened bytes, or nothing when the blob is malformed, of another version, or does not
// authenticate under `key` and `aad`.
std::optional<SecretBytes> aes_gcm_open(const SecretBytes& key, std::span<const std::uint8_t> blob,
                                        std::span<const std::uint8_t> aad);

// Seals / opens with the store's master key(s) and the entropy; "sealed key unavailable" on
// any failure.
framework::Result<std::vector<std::uint8_t>> seal_bytes(KeyStore& store,
                                                        std::span<const std::uint8_t> plain);
framework::Result<SecretBytes> open_bytes(KeyStore& store, std::span<const std::uint8_t> blob);

}  // namespace quorvane::secure
