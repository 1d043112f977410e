// update_check (a task on a worker thread) and update_install (on the window's thread).
#pragma once

#include "src/framework/app.h"

namespace quorvane::update {
void update_check(framework::App& app, framework::CallPtr call);
void update_install(framework::App& app, framework::CallPtr call);
}  // namespace quorvane::update
