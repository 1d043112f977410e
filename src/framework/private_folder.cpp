/*
 * make_private_folder rejects relative paths. It creates missing parents through make_parents and
 * then the folder itself, all with mode 0700. It then opens the folder once and uses that
 * descriptor to fstat it, to compare the owner with the effective user, and to fchmod away group
 * and other bits. private_webview_folder makes two such calls, so both "{base}/{identifier}" and
 * its webview subfolder go through those checks.
 */
#include "src/framework/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quorvane::framework {

namespace {

std::string failure_text(const std::string& path, const char* what) {
  return "cannot make " + path + " private: " + what;
}

// Creates the missing folders above `path`, each 0700; existing ones stay as they are.
bool make_parents(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  // Recursion stops at "/", whose parent_path is itself. For "/a/b/c" it climbs until stat
  // succeeds, then creates "/a" and "/a/b" in that order on the way back.
  if (parent.empty() || parent == path) return true;
  struct stat info {};
  if (stat(parent.c_str(), &info) == 0) return true;
  if (!make_parents(parent)) return false;
  // EEXIST counts as success, for a folder that appeared between the stat and the mkdir.
  return mkdir(parent.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

Result<std::string> make_private_folder(const std::string& path) {
  using R = Result<std::string>;
  if (path.empty() || path[0] != '/') return R::failure(failure_text(path, "not an absolute path"));
  if (!make_parents(path) || (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) {
    return R::failure(failure_text(path, std::strerror(errno)));
  }
  // Checked and tightened through one descriptor, so what is checked is what is changed.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return R::failure(failure_text(path, std::strerror(errno)));
  struct stat info {};
  const char* error = nullptr;
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
  } else if (info.st_uid != geteuid()) {
    error = "the folder belongs to another user";
  } else if ((info.st_mode & 077) != 0 && fchmod(fd, info.st_mode & 0700) != 0) {
    error = std::strerror(errno);
  }
  close(fd);
  if (error) return R::failure(failure_text(path, error));
  return path;
}

Result<std::string> private_webview_folder(const std::string& base, const std::string& identifier) {
  auto own = make_private_folder(base + "/" + identifier);
  if (!own.ok()) return own;
  return make_private_folder(own.value() + "/webview");
}

}  // namespace quorvane::framework
