// AES-256-GCM comes from OpenSSL's libcrypto (EVP): it runs on every x86-64 processor, with
// AES-NI when present and a constant-time software path otherwise (libsodium's AES-GCM needs
// AES-NI and would leave older machines without a kept key).
#include "src/secure/seal.h"

#include <openssl/evp.h>

#include <memory>

namespace quorvane::secure {

namespace {

using framework::Result;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }  // cleanses
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

constexpr std::size_t kHeaderSize = 1 + kNonceSize;

std::span<const std::uint8_t> entropy() {
  return {reinterpret_cast<const std::uint8_t*>(kSealEntropy.data()), kSealEntropy.size()};
}

// Sets up `context` for `key`, `nonce` and `aad`; false when the cipher refuses.
bool start(EVP_CIPHER_CTX* context, bool encrypt, const SecretBytes& key, const std::uint8_t* nonce,
           std::span<const std::uint8_t> aad) {
  if (key.size() != kMasterKeySize) return false;
  const int enc = encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1)
    return false;
  if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1) return false;
  if (EVP_CipherInit_ex(context, nullptr, nullptr, key.data(), nonce, enc) != 1) return false;
  int ignored = 0;
  return aad.empty() || EVP_CipherUpdate(context, nullptr, &ignored, aad.data(),
                                         static_cast<int>(aad.size())) == 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> aes_gcm_seal(const SecretBytes& key,
                                                      std::span<const std::uint8_t> plain,
                                                      std::span<const std::uint8_t> aad) {
  if (plain.size() > static_cast<std::size_t>(INT32_MAX) - kHeaderSize - kTagSize)
    return std::nullopt;
  std::vector<std::uint8_t> blob(kHeaderSize + plain.size() + kTagSize);
  blob[0] = kSealVersion;
  std::uint8_t* nonce = blob.data() + 1;
  randombytes_buf(nonce, kNonceSize);
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || !start(context.get(), true, key, nonce, aad)) return std::nullopt;
  std::uint8_t* out = blob.data() + kHeaderSize;
  int written = 0;
  if (!plain.empty() && EVP_EncryptUpdate(context.get(), out, &written, plain.data(),
                                          static_cast<int>(plain.size())) != 1) {
    return std::nullopt;
  }
  int final_written = 0;
  if (EVP_EncryptFinal_ex(context.get(), out + written, &final_written) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          blob.data() + kHeaderSize + plain.size()) != 1) {
    return std::nullopt;
  }
  return blob;
}

std::optional<SecretBytes> aes_gcm_open(const SecretBytes& key, std::span<const std::uint8_t> blob,
                                        std::span<const std::uint8_t> aad) {
  if (blob.size() < kHeaderSize + kTagSize || blob[0] != kSealVersion) return std::nullopt;
  if (blob.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const std::size_t length = blob.size() - kHeaderSize - kTagSize;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || !start(context.get(), false, key, blob.data() + 1, aad)) return std::nullopt;
  // One spare byte: EVP may be handed a zero-length output buffer otherwise.
  SecretBytes plain(length + 1);
  int written = 0;
  if (length > 0 && EVP_DecryptUpdate(context.get(), plain.data(), &written,
                                      blob.data() + kHeaderSize, static_cast<int>(length)) != 1) {
    return std::nullopt;
  }
  // The tag is copied out first: OpenSSL's control call takes a non-const pointer.
  std::uint8_t tag[kTagSize];
  std::copy_n(blob.data() + kHeaderSize + length, kTagSize, tag);
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
    return std::nullopt;
  int final_written = 0;
  // Fails when the tag does not authenticate: `plain` then zeroes what it holds.
  if (EVP_DecryptFinal_ex(context.get(), plain.data() + written, &final_written) != 1)
    return std::nullopt;
  plain.truncate(length);
  return plain;
}

Result<std::vector<std::uint8_t>> seal_bytes(KeyStore& store, std::span<const std::uint8_t> plain) {
  using R = Result<std::vector<std::uint8_t>>;
  auto keys = store.master_keys(KeyUse::kSeal);
  if (!keys.ok() || keys.value().empty()) return R::failure(std::string(kSealedKeyUnavailable));
  auto blob = aes_gcm_seal(keys.value().front(), plain, entropy());
  if (!blob) return R::failure(std::string(kSealedKeyUnavailable));
  return std::move(*blob);
}

Result<SecretBytes> open_bytes(KeyStore& store, std::span<const std::uint8_t> blob) {
  using R = Result<SecretBytes>;
  if (blob.size() < kHeaderSize + kTagSize || blob[0] != kSealVersion) {
    return R::failure(std::string(kSealedKeyUnavailable));  // no need to reach the store
  }
  auto keys = store.master_keys(KeyUse::kOpen);
  if (!keys.ok()) return R::failure(std::string(kSealedKeyUnavailable));
  for (const auto& key : keys.value()) {
    if (auto plain = aes_gcm_open(key, blob, entropy())) return std::move(*plain);
  }
  return R::failure(std::string(kSealedKeyUnavailable));
}

}  // namespace quorvane::secure
