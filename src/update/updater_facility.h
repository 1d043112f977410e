// The updater facility: reads and checks the updater settings when it is set up.
#pragma once

#include <memory>

#include "src/framework/facility.h"

namespace quorvane {
std::unique_ptr<framework::Facility> updater_facility();
}
