#include "src/update/updater_facility.h"

#include "src/framework/app.h"
#include "src/update/settings.h"

namespace quorvane {

namespace {
// Checks the updater settings once at start: a section of the wrong shape ends the start. The
// page gets no operations of the updater's own; updates go through update_check and
// update_install.
class UpdaterFacility : public framework::Facility {
 public:
  std::string_view name() const override { return "updater"; }
  std::optional<std::string> setup(framework::App& app) override {
    auto settings = update::updater_settings(app.config());
    if (!settings.ok()) return settings.error();
    return std::nullopt;
  }
};
}  // namespace

std::unique_ptr<framework::Facility> updater_facility() {
  return std::make_unique<UpdaterFacility>();
}

}  // namespace quorvane
