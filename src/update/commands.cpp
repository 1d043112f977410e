#include "src/update/commands.h"

namespace quorvane::update {
void update_check(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
void update_install(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
}  // namespace quorvane::update
