/*
 * write_all keeps calling write until every byte is written, retrying on EINTR, and returns errno
 * on any other failure. It then runs fsync unless told not to. os_error_text adds the numeric code
 * to the message from strerror_r.
 */
#include "src/framework/posix_file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace quorvane::framework {

int write_all(int fd, std::string_view bytes, bool flush) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    // A short write is normal, and the next round continues from where it stopped.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (flush && ::fsync(fd) != 0) return errno;
  return 0;
}

std::string os_error_text(int code) {
  std::array<char, 256> buffer{};
  // The GNU strerror_r returns the message, in `buffer` or a static text.
  const char* message = strerror_r(code, buffer.data(), buffer.size());
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace quorvane::framework
