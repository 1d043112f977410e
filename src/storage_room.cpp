#include "src/storage_room.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "src/framework/posix_file.h"
#include "src/framework/private_folder.h"

namespace quorvane {

namespace {

constexpr std::size_t kLeast = 64 * 1024;

// Writes `total` zero bytes in pieces, flushed to the disk after the last one.
std::optional<std::string> fill(int fd, std::size_t total) {
  static const std::array<char, 16 * 1024> kZeros{};
  for (std::size_t written = 0; written < total;) {
    const auto step = std::min(kZeros.size(), total - written);
    written += step;
    if (int code = framework::write_all(fd, {kZeros.data(), step}, written == total))
      return framework::os_error_text(code);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_room(const std::string& folder, std::size_t bytes) {
  // The scratch file has one name, and the checks run as tasks, side by side: one at a time, so
  // that none cuts short the file of another.
  static std::mutex one_at_a_time;
  const std::lock_guard lock(one_at_a_time);
  const std::string path = folder + "/.room-check";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return framework::os_error_text(errno);
  auto failed = fill(fd, std::max(kLeast, bytes * 2));
  if (::close(fd) != 0 && !failed) failed = framework::os_error_text(errno);
  ::unlink(path.c_str());
  return failed;
}

void storage_room(framework::App& app, framework::CallPtr call) {
  auto bytes = call->number_arg("bytes");
  if (!bytes.ok()) return call->reject(bytes.error());
  const double n = bytes.value();
  if (!(n >= 0 && n <= kMaxRoomBytes) || std::floor(n) != n) return call->reject("bad size");
  auto folder =
      framework::private_webview_folder(g_get_user_data_dir(), app.config().identity.identifier);
  if (!folder.ok()) return call->reject(folder.error());
  if (auto failed = check_room(folder.value(), static_cast<std::size_t>(n))) {
    return call->reject(*failed);
  }
  call->resolve(nullptr);
}

}  // namespace quorvane
