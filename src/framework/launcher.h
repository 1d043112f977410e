// Opening an address with the desktop's default handler: for a URL its scheme's handler (the
// default browser for https), for a file:// address the handler of the file's type. GIO starts
// the handler's program with the address as one argument of its argument list; no shell ever
// reads it. The opener facility and host code both open through this.
#pragma once

#include <optional>
#include <string>

namespace quorvane::framework {

// Callable from any thread: the launch itself runs on the main thread while the caller waits.
// Nothing when the handler was started, else GIO's description of the failure.
std::optional<std::string> open_with_default_handler(const std::string& uri);

}  // namespace quorvane::framework
