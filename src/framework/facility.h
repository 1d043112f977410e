// A platform facility registered with the application builder (single instance, start at
// login, clipboard, URL opener, updater). Registration only records it; set-up runs while the
// application is built, in registration order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/framework/operations.h"

namespace quorvane::framework {

class App;

class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  // An error text ends the start ("failed to start Quorvane: {text}").
  virtual std::optional<std::string> setup(App& app) = 0;
  // The framework operations ("facility|op") this facility answers.
  virtual void add_operations(OperationTable& /*table*/) {}
};

}  // namespace quorvane::framework
