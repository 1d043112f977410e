#include "src/update/updater_facility.h"

namespace quorvane {

namespace {
class UpdaterFacility : public framework::Facility {
 public:
  std::string_view name() const override { return "updater"; }
  std::optional<std::string> setup(framework::App&) override { return std::nullopt; }
};
}  // namespace

std::unique_ptr<framework::Facility> updater_facility() {
  return std::make_unique<UpdaterFacility>();
}

}  // namespace quorvane
