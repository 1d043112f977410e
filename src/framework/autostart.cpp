// The autostart facility. (Its body comes next; until then it registers and sets up in order.)
#include "src/framework/facilities.h"

namespace quorvane::framework {

namespace {
class Placeholder : public Facility {
 public:
  std::string_view name() const override { return "autostart"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
};
}  // namespace

std::unique_ptr<Facility> autostart_facility(std::vector<std::string>) { return std::make_unique<Placeholder>(); }

}  // namespace quorvane::framework
