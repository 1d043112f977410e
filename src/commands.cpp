#include "src/commands.h"

#include <array>
#include <string_view>

namespace quorvane {

namespace {

using framework::App;
using framework::CallPtr;

enum class Command { kFbDb, kFbAuth, kKeepSeal, kKeepOpen, kClipWrite, kSignInWeb, kUpdateCheck, kUpdateInstall };

struct Entry {
  std::string_view name;
  Command command;
};

// Each name length has at most two commands, so a name is compared with at most two entries.
constexpr std::array<Entry, 8> kCommands{{
    {"fb_db", Command::kFbDb},
    {"fb_auth", Command::kFbAuth},
    {"keep_seal", Command::kKeepSeal},
    {"keep_open", Command::kKeepOpen},
    {"clip_write", Command::kClipWrite},
    {"sign_in_web", Command::kSignInWeb},
    {"update_check", Command::kUpdateCheck},
    {"update_install", Command::kUpdateInstall},
}};

std::optional<Command> find_command(std::string_view name) {
  switch (name.size()) {
    case 5: case 7: case 9: case 10: case 11: case 12: case 14:
      break;
    default:
      return std::nullopt;
  }
  for (const auto& entry : kCommands) {
    if (entry.name.size() == name.size() && entry.name == name) return entry.command;
  }
  return std::nullopt;
}

bool runs_as_task(Command command) {
  return command == Command::kFbDb || command == Command::kFbAuth ||
         command == Command::kSignInWeb || command == Command::kUpdateCheck;
}

void run(App& /*app*/, Command /*command*/, CallPtr call) {
  call->reject("not available yet");
}

}  // namespace

bool dispatch_command(App& app, CallPtr& call) {
  auto command = find_command(call->name());
  if (!command) return false;
  if (runs_as_task(*command)) {
    auto shared = std::make_shared<CallPtr>(std::move(call));
    App::spawn_async_task([&app, command = *command, shared] { run(app, command, std::move(*shared)); });
  } else {
    run(app, *command, std::move(call));
  }
  return true;
}

}  // namespace quorvane
