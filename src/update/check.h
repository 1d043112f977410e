// One update check: read the feed, and when it announces a newer version that is not staged
// yet, download its installer, verify it and stage it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/updater_settings.h"
#include "src/framework/call.h"
#include "src/update/waiting.h"

namespace quorvane::update {

// The feed is a small document; the installer is held in memory until the program ends.
inline constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
inline constexpr std::size_t kMaxInstallerBytes = 256 * 1024 * 1024;
inline constexpr std::chrono::seconds kFeedTimeout{60};
inline constexpr std::chrono::seconds kDownloadTimeout{900};

// The version staged and ready to install (null when none), or the error text that ended the
// check. A failure leaves the slot as it was.
framework::Result<std::optional<std::string>> check_for_update(const UpdaterSettings& settings,
                                                               std::string_view running_version,
                                                               Waiting& waiting);

}  // namespace quorvane::update
