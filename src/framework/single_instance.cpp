// The single-instance facility. (Its body comes next; until then it registers and sets up in order.)
#include "src/framework/facilities.h"

namespace quorvane::framework {

namespace {
class Placeholder : public Facility {
 public:
  std::string_view name() const override { return "single-instance"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
};
}  // namespace

std::unique_ptr<Facility> single_instance_facility(SecondInstanceCallback) { return std::make_unique<Placeholder>(); }

}  // namespace quorvane::framework
