#include "src/sync/commands.h"

namespace quorvane::sync {
void fb_db(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
void fb_auth(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
void sign_in_web(framework::App&, framework::CallPtr call) { call->reject("not available yet"); }
}  // namespace quorvane::sync
