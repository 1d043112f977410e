/*
 * Checks key sealing against a master key held by a KeyStore. seal_bytes writes a blob of version
 * byte, nonce, ciphertext and tag. open_bytes accepts it under any master key the store returns,
 * and every failure reads "sealed key unavailable". aes_gcm_seal and aes_gcm_open are exercised
 * directly with kSealEntropy as associated data. MemoryKeyStore stands in for the store; it
 * creates one random master key only when asked for a sealing key while it holds none. SecretBytes
 * is checked for zeroing memory it gives up.
 */
#include "src/secure/seal.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::secure {
namespace {

using framework::Result;

// Reads two hex digits at a time; an odd final digit is dropped.
std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// A plain vector so that EXPECT_EQ can compare it with the expected bytes and print them.
std::vector<std::uint8_t> copy(const SecretBytes& bytes) {
  return {bytes.data(), bytes.data() + bytes.size()};
}

// The Secret Service's stand-in: master keys in memory, created on first sealing use.
class MemoryKeyStore : public KeyStore {
 public:
  // When false, every master_keys request fails, whichever use is asked for.
  bool reachable = true;
  std::vector<std::vector<std::uint8_t>> keys;

  // Only KeyUse::kSeal on an empty store creates a key; opening returns whatever keys exist,
  // possibly none.
  Result<std::vector<SecretBytes>> master_keys(KeyUse use) override {
    if (!reachable) return Result<std::vector<SecretBytes>>::failure("no store");
    if (keys.empty() && use == KeyUse::kSeal) {
      // kMasterKeySize zero bytes are allocated, then filled by libsodium's randombytes_buf.
      keys.emplace_back(kMasterKeySize);
      randombytes_buf(keys.back().data(), kMasterKeySize);
    }
    std::vector<SecretBytes> out;
    for (const auto& key : keys) out.emplace_back(std::span<const std::uint8_t>(key));
    return out;
  }
};

const std::vector<std::uint8_t> kVaultKey =
    hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// For the 32-byte kVaultKey, the blob is 1 + kNonceSize + 32 + kTagSize bytes: the version byte,
// the nonce, a ciphertext as long as the input, and the tag.
TEST(Seal, RoundTripsAndLaysTheBlobOut) {
  MemoryKeyStore store;
  auto blob = seal_bytes(store, kVaultKey);
  ASSERT_TRUE(blob.ok());
  EXPECT_EQ(blob.value().size(), 1 + kNonceSize + kVaultKey.size() + kTagSize);
  EXPECT_EQ(blob.value()[0], kSealVersion);
  auto opened = open_bytes(store, blob.value());
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(copy(opened.value()), kVaultKey);

  // An empty input still seals and opens, giving back empty bytes.
  auto empty = seal_bytes(store, {});
  ASSERT_TRUE(empty.ok());
  auto opened_empty = open_bytes(store, empty.value());
  ASSERT_TRUE(opened_empty.ok());
  EXPECT_TRUE(opened_empty.value().empty());
  EXPECT_EQ(store.keys.size(), 1u);  // one master key serves every seal
}

// Sealing the same bytes twice must give different blobs, yet each opens back to the same key.
TEST(Seal, TwoSealsOfOneKeyDifferAndBothOpen) {
  MemoryKeyStore store;
  auto first = seal_bytes(store, kVaultKey);
  auto second = seal_bytes(store, kVaultKey);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.value(), second.value());
  for (auto* blob : {&first.value(), &second.value()}) {
    auto opened = open_bytes(store, *blob);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(copy(opened.value()), kVaultKey);
  }
}

TEST(Seal, AnyChangedByteOrLengthIsUnavailable) {
  MemoryKeyStore store;
  auto blob = seal_bytes(store, kVaultKey).value();
  // Flipping the low bit of any single byte, including the version byte, must fail with the same
  // message.
  for (std::size_t i = 0; i < blob.size(); ++i) {  // version, nonce, ciphertext and tag alike
    auto changed = blob;
    changed[i] ^= 0x01;
    auto opened = open_bytes(store, changed);
    ASSERT_FALSE(opened.ok()) << "byte " << i;
    EXPECT_EQ(opened.error(), "sealed key unavailable");
  }
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, 1 + kNonceSize + kTagSize - 1, blob.size() - 1}) {
    std::vector<std::uint8_t> cut(blob.begin(), blob.begin() + static_cast<long>(size));
    EXPECT_FALSE(open_bytes(store, cut).ok()) << size;
  }
  // One extra trailing byte also fails, so the length must match exactly.
  auto longer = blob;
  longer.push_back(0);
  EXPECT_FALSE(open_bytes(store, longer).ok());
}

TEST(Seal, AnotherEntropyDoesNotOpen) {
  MemoryKeyStore store;
  auto blob = seal_bytes(store, kVaultKey).value();
  // KeyUse::kOpen returns the key made by the seal above without creating another.
  auto key = std::move(store.master_keys(KeyUse::kOpen).value().front());
  std::string other(kSealEntropy);
  other.back() = '2';  // one byte off
  // Views a string's bytes as the associated data that aes_gcm_open and aes_gcm_seal take.
  auto aad = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  EXPECT_FALSE(aes_gcm_open(key, blob, aad(other)));
  // Empty associated data also fails, so the entropy is always part of what is checked.
  EXPECT_FALSE(aes_gcm_open(key, blob, {}));
  EXPECT_TRUE(aes_gcm_open(key, blob, aad(kSealEntropy)));
  // And a blob sealed under another entropy is refused by the store-level open.
  auto foreign = aes_gcm_seal(key, kVaultKey, aad(other));
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(open_bytes(store, *foreign).ok());
}

TEST(Seal, AnotherUsersMasterKeyDoesNotOpen) {
  MemoryKeyStore mine, theirs;
  auto blob = seal_bytes(theirs, kVaultKey).value();
  // A master key of kMasterKeySize bytes, each the same fixed value, that did not seal this blob.
  mine.keys.emplace_back(kMasterKeySize, 0x5a);
  auto opened = open_bytes(mine, blob);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "sealed key unavailable");
  // A user with several keys (two programs raced to create one) opens with any of them.
  mine.keys.push_back(theirs.keys.front());
  EXPECT_TRUE(open_bytes(mine, blob).ok());
}

// Sealing with an unreachable store gives the same error text as a failed open.
TEST(Seal, AnUnreachableStoreIsUnavailableAndOpeningNeverCreatesAKey) {
  MemoryKeyStore store;
  store.reachable = false;
  auto sealed = seal_bytes(store, kVaultKey);
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error(), "sealed key unavailable");

  // A zero-filled blob with the right version and the length of a sealed 32-byte key. It can't
  // open on an unreachable store or on an empty one.
  std::vector<std::uint8_t> blob(1 + kNonceSize + 32 + kTagSize, 0);
  blob[0] = kSealVersion;
  EXPECT_FALSE(open_bytes(store, blob).ok());

  MemoryKeyStore fresh;
  EXPECT_FALSE(open_bytes(fresh, blob).ok());
  // Opening against an empty store left it empty: no master key was created.
  EXPECT_TRUE(fresh.keys.empty());
}

// McGrew and Viega, "The Galois/Counter Mode of Operation (GCM)", test case 16 (AES-256, with
// associated data), in our blob layout: what we open is standard AES-256-GCM.
TEST(Seal, OpensTheGcmSpecificationsTestCase16) {
  // The specification's key, associated data, IV, ciphertext and tag, laid out as version byte,
  // IV, ciphertext, tag.
  SecretBytes key(std::span<const std::uint8_t>(
      hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")));
  auto aad = hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  std::vector<std::uint8_t> blob{kSealVersion};
  for (auto part : {"cafebabefacedbaddecaf888",
                    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                    "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
                    "76fc6ece0f4e1768cddf8853bb2d551b"}) {
    auto bytes = hex(part);
    blob.insert(blob.end(), bytes.begin(), bytes.end());
  }
  auto plain = aes_gcm_open(key, blob, aad);
  ASSERT_TRUE(plain);
  EXPECT_EQ(copy(*plain), hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                              "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39"));
}

// After truncate(8), the bytes past the new size must read zero while the allocation is still
// held. A moved-from object is empty with a null data pointer, and wipe leaves the object empty.
TEST(SecretBytes, ZeroesWhatItLetsGo) {
  SecretBytes bytes{std::span<const std::uint8_t>(kVaultKey)};
  bytes.truncate(8);
  EXPECT_EQ(bytes.size(), 8u);
  const std::uint8_t* tail = bytes.data() + 8;  // still our allocation
  for (std::size_t i = 0; i < kVaultKey.size() - 8; ++i) EXPECT_EQ(tail[i], 0) << i;

  SecretBytes moved = std::move(bytes);
  EXPECT_TRUE(bytes.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(bytes.data(), nullptr);
  EXPECT_EQ(moved.size(), 8u);
  moved.wipe();
  EXPECT_TRUE(moved.empty());
}

}  // namespace
}  // namespace quorvane::secure
