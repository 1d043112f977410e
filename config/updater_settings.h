// The updater's section of the configuration, as the JSON object the updater facility reads.
#pragma once

#include <nlohmann/json.hpp>

namespace quorvane {
nlohmann::json updater_settings_json();
}
