#include "src/storage_room.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

#include "src/framework/private_folder.h"
#include "src/sync/sign_in_listener.h"

namespace quorvane {

namespace {

constexpr std::size_t kLeast = 64 * 1024;

std::optional<std::string> fill(int fd, std::size_t total) {
  static const std::array<char, 16 * 1024> kZeros{};
  std::size_t written = 0;
  while (written < total) {
    auto step = std::min(kZeros.size(), total - written);
    auto wrote = ::write(fd, kZeros.data(), step);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return sync::os_error_text(errno);
    written += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd) != 0) return sync::os_error_text(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_room(const std::string& folder, std::size_t bytes) {
  const std::string path = folder + "/.room-check";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return sync::os_error_text(errno);
  auto failed = fill(fd, std::max(kLeast, bytes * 2));
  if (::close(fd) != 0 && !failed) failed = sync::os_error_text(errno);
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
