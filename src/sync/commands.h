// The cloud commands: fb_db, fb_auth and sign_in_web, each a task on a worker thread.
#pragma once

#include "src/framework/app.h"

namespace quorvane::sync {
void fb_db(framework::App& app, framework::CallPtr call);
void fb_auth(framework::App& app, framework::CallPtr call);
void sign_in_web(framework::App& app, framework::CallPtr call);
}  // namespace quorvane::sync
