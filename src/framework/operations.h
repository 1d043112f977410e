// The framework operations the page can call by "facility|op" name. The bridge checks the
// permission set before any of them runs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "src/framework/call.h"

namespace quorvane::framework {

class App;

enum class RunOn { kMainThread, kTask };

struct Operation {
  RunOn run_on = RunOn::kMainThread;
  std::function<void(App&, CallPtr)> run;
};

class OperationTable {
 public:
  void add(std::string name, Operation operation) {
    operations_[std::move(name)] = std::move(operation);
  }
  const Operation* find(std::string_view name) const {
    auto it = operations_.find(name);
    return it == operations_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Operation, std::less<>> operations_;
};

// The window, web-view, application and event operations the framework itself answers.
void add_builtin_operations(OperationTable& table);

}  // namespace quorvane::framework
