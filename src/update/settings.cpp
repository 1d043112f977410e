/*
 * Reads the updater settings from the configuration's "updater" section. In automation builds,
 * environment variables may then replace the endpoint and the key. Each replacement is checked
 * before it is stored.
 */
#include "src/update/settings.h"

#include <cstdlib>

#ifdef QUORVANE_AUTOMATION
#include "src/update/http.h"
#include "src/update/minisign.h"
#endif

namespace quorvane::update {

namespace {

#ifdef QUORVANE_AUTOMATION
// Points a test build at a local feed signed with a throw-away key.
std::optional<std::string> apply_test_overrides(UpdaterSettings& settings) {
  // Plain loopback http is only turned on together with an endpoint taken from the environment.
  if (const char* endpoint = std::getenv("QUORVANE_TEST_UPDATE_ENDPOINT")) {
    if (auto refused = check_url(endpoint, true))
      return "invalid test update endpoint: " + *refused;
    settings.endpoint = endpoint;
    settings.allow_loopback_http = true;
  }
  if (const char* pubkey = std::getenv("QUORVANE_TEST_UPDATE_PUBKEY")) {
    // The key is parsed only as a check. The raw text is what gets stored.
    if (auto key = parse_public_key(pubkey); !key.ok()) {
      return "invalid test update key: " + key.error();
    }
    settings.pubkey = pubkey;
  }
  return std::nullopt;
}
#endif

}  // namespace

framework::Result<UpdaterSettings> updater_settings(const AppConfig& config) {
  using R = framework::Result<UpdaterSettings>;
  // A missing section is a failure; no defaults are filled in.
  auto section = config.facility_settings.find("updater");
  if (section == config.facility_settings.end()) {
    return R::failure("invalid updater settings: the section is missing");
  }
  auto settings = read_updater_settings(section->second);
#ifdef QUORVANE_AUTOMATION
  // Overrides apply only after the section reads cleanly. A read failure is returned unchanged.
  if (settings.ok()) {
    if (auto error = apply_test_overrides(settings.value())) return R::failure(*error);
  }
#endif
  return settings;
}

}  // namespace quorvane::update
