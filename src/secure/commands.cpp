#include "src/secure/commands.h"

namespace quorvane::secure {
void keep_seal(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
void keep_open(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
void clip_write(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
}  // namespace quorvane::secure
