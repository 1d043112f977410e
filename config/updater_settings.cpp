#include "config/updater_settings.h"

namespace quorvane {

nlohmann::json updater_settings_json() {
  return {
      {"endpoints", {"https://updates.quorvane.dev/Quorvane/latest.json"}},
      {"pubkey", ""},
      {"requireSignedVersion", true},
      {"windows", {{"installMode", "quiet"}}},
  };
}

}  // namespace quorvane
