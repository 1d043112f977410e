// Writing a file through its descriptor, and the system's text for an error code. Plain POSIX
// (no GLib, no GTK), so every part of the host may use it.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::framework {

// Writes all of `bytes` to `fd`, again after a write that a signal interrupted (EINTR), and
// flushes the file to the disk (fsync) unless `flush` is false (a caller writing in pieces
// flushes once after the last one). 0 when all of it is there, else the failure's errno.
int write_all(int fd, std::string_view bytes, bool flush = true);

// The system's description of an error code: "{message} (os error {code})".
std::string os_error_text(int code);

}  // namespace quorvane::framework
