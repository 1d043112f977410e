// The updater's section of the configuration: the JSON object stored under "updater", and the
// settings read from it. The updater facility reads it when it is set up; a section of any
// other shape ends the start.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "src/framework/call.h"

namespace quorvane {

// How the installer runs: without its own windows, with progress only, or with its full
// interface.
enum class InstallMode { kQuiet, kPassive, kBasicUi };

struct UpdaterSettings {
  std::string endpoint;  // the feed, an https address
  std::string pubkey;    // base64 of a minisign public-key file
  bool require_signed_version = true;
  InstallMode install_mode = InstallMode::kQuiet;
  // Test builds only (set from the environment): plain http to 127.0.0.1 is allowed too.
  bool allow_loopback_http = false;
};

// The configured section.
nlohmann::json updater_settings_json();

// Reads a section strictly: exactly the members "endpoints" (one https address without
// placeholders), "pubkey" (a minisign public key), "requireSignedVersion" (boolean) and
// "windows" ({"installMode": "quiet" | "passive" | "basicUi"}). An error text otherwise.
framework::Result<UpdaterSettings> read_updater_settings(const nlohmann::json& section);

}  // namespace quorvane
