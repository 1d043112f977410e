// keep_seal, keep_open and clip_write: run at once on the window's thread.
#pragma once

#include "src/framework/app.h"

namespace quorvane::secure {
void keep_seal(framework::App& app, framework::CallPtr call);
void keep_open(framework::App& app, framework::CallPtr call);
void clip_write(framework::App& app, framework::CallPtr call);
}  // namespace quorvane::secure
