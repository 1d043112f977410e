/*
 * Produces the cloud settings a command works from. It starts from the build's configured values,
 * overlays environment overrides in automation builds, and then checks the result as a whole,
 * returning any problem as a prefixed error text.
 */
#include "src/sync/settings.h"

#include <cstdlib>

namespace quorvane::sync {

namespace {

#ifdef QUORVANE_AUTOMATION
// Points a test build at a local stand-in of the cloud services.
std::optional<std::string> apply_test_overrides(CloudSettings& settings) {
  if (const char* url = std::getenv("QUORVANE_TEST_CLOUD_URL")) {
    // One URL replaces all three service origins and the sign-in origin.
    // QUORVANE_TEST_CLOUD_SIGN_IN_ORIGIN is read afterwards, so it wins for the sign-in origin
    // alone.
    settings.documents_url = settings.token_url = settings.identity_url = url;
    settings.sign_in_origin = url;
    settings.allow_loopback_http = true;
  }
  if (const char* origin = std::getenv("QUORVANE_TEST_CLOUD_SIGN_IN_ORIGIN")) {
    settings.sign_in_origin = origin;
    settings.allow_loopback_http = true;
  }
  if (const char* project = std::getenv("QUORVANE_TEST_CLOUD_PROJECT")) {
    settings.project_id = project;
  }
  if (const char* key = std::getenv("QUORVANE_TEST_CLOUD_API_KEY")) settings.api_key = key;
  if (const char* limit = std::getenv("QUORVANE_TEST_CLOUD_TIMEOUT_MS")) {
    char* end = nullptr;
    long long ms = std::strtoll(limit, &end, 10);
    // The whole text must be decimal digits giving 1 to 600000: "1500" gives 1.5 seconds, while
    // "15s" stops at the s and "0" is out of range.
    if (end == limit || *end != '\0' || ms <= 0 || ms > 600000) {
      return "QUORVANE_TEST_CLOUD_TIMEOUT_MS is not a number of milliseconds";
    }
    settings.timeout = std::chrono::milliseconds(ms);
  }
  return std::nullopt;
}
#endif

}  // namespace

framework::Result<CloudSettings> cloud_settings() {
  using R = framework::Result<CloudSettings>;
  CloudSettings settings = configured_cloud_settings();
#ifdef QUORVANE_AUTOMATION
  if (auto error = apply_test_overrides(settings))
    return R::failure("invalid test cloud settings: " + *error);
#endif
  // Overridden settings still go through the same check as the build's own values.
  if (auto error = check_cloud_settings(settings)) {
    return R::failure("invalid cloud settings: " + *error);
  }
  return settings;
}

}  // namespace quorvane::sync
