// The update slot: a downloaded update waiting to be installed. In memory only, empty after
// every start; the lock is held only to copy or store, never across the network.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/updater_settings.h"

namespace quorvane {

// What a verified download was for, and how to run it.
struct StagedUpdate {
  std::string version;       // as announced by the feed, e.g. "2.4.0"
  std::string download_url;  // where the installer came from
  std::string signature;     // the feed's signature text it was verified with
  InstallMode install_mode = InstallMode::kQuiet;
};

struct Waiting {
  std::mutex lock;
  std::optional<StagedUpdate> staged_update;
  std::vector<std::uint8_t> installer_bytes;  // verified against staged_update->version
};

}  // namespace quorvane
