// Where the per-user master key that seals the kept vault key lives. The program uses the
// desktop's Secret Service; tests use a store in memory.
#pragma once

#include <memory>
#include <vector>

#include "src/framework/call.h"
#include "src/secure/secret_bytes.h"

namespace quorvane::secure {

inline constexpr std::size_t kMasterKeySize = 32;

enum class KeyUse {
  kSeal,  // the first key seals; one is created (without any prompt) when there is none
  kOpen,  // every key the user has, tried in turn; none is created
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The user's master keys (each kMasterKeySize bytes), or an error text when the store
  // cannot be reached, is locked, or holds none for opening.
  virtual framework::Result<std::vector<SecretBytes>> master_keys(KeyUse use) = 0;
};

// The desktop's Secret Service (the default collection, never unlocked or prompted for).
std::unique_ptr<KeyStore> secret_service_key_store();

}  // namespace quorvane::secure
