// Facilities whose bodies are still to come: they register and set up in order, and answer
// nothing yet.
#include "src/framework/facilities.h"

namespace quorvane::framework {

namespace {
class NamedFacility : public Facility {
 public:
  explicit NamedFacility(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }

 private:
  std::string name_;
};
}  // namespace

std::unique_ptr<Facility> single_instance_facility(SecondInstanceCallback) {
  return std::make_unique<NamedFacility>("single-instance");
}
std::unique_ptr<Facility> autostart_facility(std::vector<std::string>) {
  return std::make_unique<NamedFacility>("autostart");
}
std::unique_ptr<Facility> clipboard_facility() { return std::make_unique<NamedFacility>("clipboard"); }
std::unique_ptr<Facility> opener_facility() { return std::make_unique<NamedFacility>("opener"); }

}  // namespace quorvane::framework
