/*
 * Produces the configured updater section as JSON and reads such a section back into settings,
 * refusing any deviation. Reading checks the member names first (unknown ones, then missing ones),
 * then each member in turn, and stops at the first refusal with a text prefixed by "invalid
 * updater settings: ".
 */
#include "config/updater_settings.h"

#include <cctype>
#include <set>

#include "src/update/http.h"
#include "src/update/minisign.h"

namespace quorvane {

namespace {

// The public half of the release signing key; releases are signed with its secret half, which
// never enters this repository (see docs/updates.md).
constexpr const char* kReleasePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzlDOUM2MkFGRjI0M0I3OQpSV1I1T3lUL0tz"
    "Ykp5ZHlWT1Y0a25NclJCRlhRUTFjajlNKzBTb0ZrVEw2U25qbVViYlFzclB4NAo=";

using R = framework::Result<UpdaterSettings>;

R invalid(const std::string& why) { return R::failure("invalid updater settings: " + why); }

}  // namespace

nlohmann::json updater_settings_json() {
  return {
      {"endpoints", {"https://updates.quorvane.dev/Quorvane/latest.json"}},
      {"pubkey", kReleasePublicKey},
      {"requireSignedVersion", true},
      {"windows", {{"installMode", "quiet"}}},
  };
}

framework::Result<UpdaterSettings> read_updater_settings(const nlohmann::json& section) {
  if (!section.is_object()) return invalid("the section is not an object");
  static const std::set<std::string> kMembers = {"endpoints", "pubkey", "requireSignedVersion",
                                                 "windows"};
  for (const auto& [member, value] : section.items()) {
    if (!kMembers.contains(member)) return invalid("unknown member `" + member + "`");
  }
  for (const auto& member : kMembers) {
    if (!section.contains(member)) return invalid("missing member `" + member + "`");
  }
  UpdaterSettings settings;

  const auto& endpoints = section["endpoints"];
  // An array of two addresses is refused as well as an empty one.
  if (!endpoints.is_array() || endpoints.size() != 1 || !endpoints[0].is_string()) {
    return invalid("`endpoints` must hold exactly one address");
  }
  settings.endpoint = endpoints[0].get<std::string>();
  std::string lowered = settings.endpoint;
  // Lower-casing first lets one search catch both "{{" and its percent-encoded form in any case,
  // such as "%7B%7B".
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lowered.find("{{") != std::string::npos || lowered.find("%7b%7b") != std::string::npos) {
    return invalid("the endpoint may not hold placeholders");
  }
  // The check is made with loopback http refused, and allow_loopback_http stays false in the
  // result.
  if (auto refused = update::check_url(settings.endpoint, false)) return invalid(*refused);

  const auto& pubkey = section["pubkey"];
  if (!pubkey.is_string()) return invalid("`pubkey` is not a text");
  settings.pubkey = pubkey.get<std::string>();
  // The parsed key is only checked and then dropped; the settings keep the base64 text.
  if (auto key = update::parse_public_key(settings.pubkey); !key.ok()) return invalid(key.error());

  const auto& require = section["requireSignedVersion"];
  if (!require.is_boolean()) return invalid("`requireSignedVersion` is not a boolean");
  settings.require_signed_version = require.get<bool>();

  const auto& windows = section["windows"];
  // windows must be an object with exactly one member, installMode, holding a string;
  // {"installMode": "passive", "x": 1} is refused by the size test.
  if (!windows.is_object() || windows.size() != 1 || !windows.contains("installMode") ||
      !windows["installMode"].is_string()) {
    return invalid("`windows` must hold only `installMode`");
  }
  const auto mode = windows["installMode"].get<std::string>();
  // Mode names are case-sensitive, so "Quiet" falls through to the unknown-mode refusal.
  if (mode == "quiet") {
    settings.install_mode = InstallMode::kQuiet;
  } else if (mode == "passive") {
    settings.install_mode = InstallMode::kPassive;
  } else if (mode == "basicUi") {
    settings.install_mode = InstallMode::kBasicUi;
  } else {
    return invalid("unknown install mode `" + mode + "`");
  }
  return settings;
}

}  // namespace quorvane
