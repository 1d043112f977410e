// The updater settings the facility and the commands work from.
#pragma once

#include "config/app_config.h"
#include "config/updater_settings.h"

namespace quorvane::update {

// The configuration's "updater" section, read strictly. In test builds
// (QUORVANE_AUTOMATION) QUORVANE_TEST_UPDATE_ENDPOINT and QUORVANE_TEST_UPDATE_PUBKEY replace
// the endpoint and the key, and plain http to 127.0.0.1 is allowed; the program users run
// always uses the configured ones.
framework::Result<UpdaterSettings> updater_settings(const AppConfig& config);

}  // namespace quorvane::update
