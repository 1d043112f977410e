// storage_room: whether the page's storage can take a save now. The web view writes its storage
// on its own and says nothing when the disk is full or refuses writes: the page would report a
// save as done that never reached the disk. The page asks this first, and refuses the save when
// the answer is an error.
//   storage_room {bytes} → null; else the system's text, "{message} (os error {code})"
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "src/framework/app.h"

namespace quorvane {

// The most a page may ask room for; its vault is at most a few MiB.
inline constexpr double kMaxRoomBytes = 64.0 * 1024 * 1024;

// Writes a scratch file of twice `bytes` (at least 64 KiB: the storage's own journal needs room
// beside the data) in `folder`, flushes it to the disk and removes it. The system's text of the
// first failure, or nothing when all of it was written.
std::optional<std::string> check_room(const std::string& folder, std::size_t bytes);

void storage_room(framework::App& app, framework::CallPtr call);

}  // namespace quorvane
