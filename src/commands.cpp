/*
 * Maps a bridge call's name to one of the nine commands and starts it. find_command rejects names
 * by length before comparing, then scans the table; dispatch_command sends five commands to a
 * detached worker thread and runs the rest at once on the calling thread. Each command's handler
 * then answers the call itself.
 */
#include "src/commands.h"

#include <array>
#include <string_view>

#include "src/secure/commands.h"
#include "src/storage_room.h"
#include "src/sync/commands.h"
#include "src/update/commands.h"

namespace quorvane {

namespace {

using framework::App;
using framework::CallPtr;

struct Entry {
  std::string_view name;
  Command command;
};

// Each name length has at most two commands, so a name is compared with at most two entries.
constexpr std::array<Entry, 9> kCommands{{
    {"fb_db", Command::kFbDb},
    {"fb_auth", Command::kFbAuth},
    {"keep_seal", Command::kKeepSeal},
    {"keep_open", Command::kKeepOpen},
    {"clip_write", Command::kClipWrite},
    {"sign_in_web", Command::kSignInWeb},
    {"update_check", Command::kUpdateCheck},
    {"update_install", Command::kUpdateInstall},
    {"storage_room", Command::kStorageRoom},
}};

bool runs_as_task(Command command) {
  return command == Command::kFbDb || command == Command::kFbAuth ||
         command == Command::kSignInWeb || command == Command::kUpdateCheck ||
         command == Command::kStorageRoom;
}

void run(App& app, Command command, CallPtr call) {
  switch (command) {
    case Command::kFbDb:
      return sync::fb_db(app, std::move(call));
    case Command::kFbAuth:
      return sync::fb_auth(app, std::move(call));
    case Command::kKeepSeal:
      return secure::keep_seal(app, std::move(call));
    case Command::kKeepOpen:
      return secure::keep_open(app, std::move(call));
    case Command::kClipWrite:
      return secure::clip_write(app, std::move(call));
    case Command::kSignInWeb:
      return sync::sign_in_web(app, std::move(call));
    case Command::kUpdateCheck:
      return update::update_check(app, std::move(call));
    case Command::kUpdateInstall:
      return update::update_install(app, std::move(call));
    case Command::kStorageRoom:
      return storage_room(app, std::move(call));
  }
}

}  // namespace

std::optional<Command> find_command(std::string_view name) {
  // Only lengths that some table entry has pass; "fb_dbx" (6) is refused without any comparison.
  switch (name.size()) {
    case 5:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
      break;
    default:
      return std::nullopt;
  }
  for (const auto& entry : kCommands) {
    // The size test is cheap and fails first for most entries; the full compare runs only for
    // same-length names.
    if (entry.name.size() == name.size() && entry.name == name) return entry.command;
  }
  return std::nullopt;
}

bool dispatch_command(App& app, CallPtr& call) {
  auto command = find_command(call->name());
  if (!command) return false;
  if (runs_as_task(*command)) {
    // The call moves into a shared_ptr so the lambda stays copyable, as std::function needs; after
    // this the caller's CallPtr is empty, as it is after the direct run too. When false is
    // returned, the call is left untouched.
    auto shared = std::make_shared<CallPtr>(std::move(call));
    App::spawn_async_task(
        [&app, command = *command, shared] { run(app, command, std::move(*shared)); });
  } else {
    run(app, *command, std::move(call));
  }
  return true;
}

}  // namespace quorvane
