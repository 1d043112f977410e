// The update slot: a downloaded update waiting to be installed. In memory only, empty after
// every start; the lock is held only to copy or store, never across the network.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct StagedUpdate {
  std::string version;
};

struct Waiting {
  std::mutex lock;
  std::optional<StagedUpdate> staged_update;
  std::vector<std::uint8_t> installer_bytes;
};

}  // namespace quorvane
