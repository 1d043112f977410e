// The program's nine commands over the bridge.
#pragma once

#include <optional>
#include <string_view>

#include "src/framework/app.h"

namespace quorvane {

enum class Command {
  kFbDb,
  kFbAuth,
  kKeepSeal,
  kKeepOpen,
  kClipWrite,
  kSignInWeb,
  kUpdateCheck,
  kUpdateInstall,
  kStorageRoom
};

// The command of that exact name (bytes, case-sensitive), or nothing.
std::optional<Command> find_command(std::string_view name);

// Takes over every call whose name is not a framework operation: true when the name is one
// of the nine commands (the command answers it, now or from a task), false to leave it to
// the bridge, which answers "Command {name} not found".
bool dispatch_command(framework::App& app, framework::CallPtr& call);

}  // namespace quorvane
