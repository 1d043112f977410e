// The program's eight commands over the bridge.
#pragma once

#include "src/framework/app.h"

namespace quorvane {

// Takes over every call whose name is not a framework operation: true when the name is one
// of the eight commands (the command answers it, now or from a task), false to leave it to
// the bridge, which answers "Command {name} not found".
bool dispatch_command(framework::App& app, framework::CallPtr& call);

}  // namespace quorvane
