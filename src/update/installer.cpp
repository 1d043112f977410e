/*
 * Prepares and starts the staged installer on POSIX: installer_kind recognizes it from its first
 * bytes, write_installer puts it in a fresh private folder, installer_arguments and
 * running_program build its command line, and start_detached spawns it in a new session.
 * update_install calls them in that order, and remove_installer undoes write_installer. Errors
 * come back as strerror texts rather than exceptions.
 */
#include "src/update/installer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "src/framework/posix_file.h"

// environ is passed to posix_spawn, so the installer inherits this process's environment.
extern char** environ;

namespace quorvane::update {

namespace {

std::string system_error(int error) { return std::strerror(error); }

std::string file_name(InstallerKind kind) {
  // The kind changes only the file name; a script gets a .sh name, and both kinds are started the
  // same way.
  return kind == InstallerKind::kElf ? "quorvane-installer" : "quorvane-installer.sh";
}

}  // namespace

std::optional<InstallerKind> installer_kind(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kElf[] = {0x7F, 'E', 'L', 'F'};
  // Four bytes are needed for the ELF magic and two for "#!"; a shorter or empty body has no kind.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kElf, 4) == 0) return InstallerKind::kElf;
  if (bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '!') return InstallerKind::kScript;
  return std::nullopt;
}

std::vector<std::string> installer_arguments(InstallMode mode, pid_t pid,
                                             std::string_view program) {
  std::vector<std::string> arguments;
  // Modes other than quiet and passive add no flag. For example, passive with pid 4242 and
  // /opt/app/bin/app gives --passive --wait-pid 4242 --relaunch /opt/app/bin/app.
  if (mode == InstallMode::kQuiet) arguments.emplace_back("--quiet");
  if (mode == InstallMode::kPassive) arguments.emplace_back("--passive");
  arguments.insert(arguments.end(),
                   {"--wait-pid", std::to_string(pid), "--relaunch", std::string(program)});
  return arguments;
}

std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored, so the folder returned is always absolute.
  if (tmpdir && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

std::string running_program() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // On failure the result is empty, and the installer is then given an empty --relaunch argument.
  if (error) return {};
  // A program file replaced while running reads as "… (deleted)"; the installer wants the path.
  std::string text = path.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

Result<std::string> write_installer(std::span<const std::uint8_t> bytes, InstallerKind kind,
                                    const std::string& parent) {
  using R = Result<std::string>;
  std::string folder_template = parent + "/quorvane-update-XXXXXX";
  // mkdtemp replaces the six X characters in place, so the template must be a writable string and
  // afterwards holds the new folder's path.
  if (!mkdtemp(folder_template.data())) return R::failure(system_error(errno));  // mode 0700
  std::string path = folder_template + "/" + file_name(kind);
  // O_EXCL and O_NOFOLLOW make the open fail rather than reuse a file or follow a link already at
  // the path; O_CLOEXEC keeps the descriptor out of spawned processes.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    int error = errno;
    ::rmdir(folder_template.c_str());
    return R::failure(system_error(error));
  }
  int error = framework::write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                   /*flush=*/false);
  if (error == 0 && ::fchmod(fd, 0700) != 0) error = errno;  // whatever the umask says
  // close runs even after a failed write, and its own error is kept only when nothing failed
  // before it.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // remove_installer deletes both the file and the folder that mkdtemp created.
    remove_installer(path);
    return R::failure(system_error(error));
  }
  return path;
}

std::optional<std::string> start_detached(const std::string& path,
                                          const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // argv[0] is the installer's path, followed by the arguments and the terminating null pointer
  // that posix_spawn requires.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Nothing of ours beyond the standard streams: above all not the single-instance lock, which
  // the relaunched program must be able to take.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // A session of its own, a clean signal mask and default signal handling.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  // glibc reports a failed exec here (the child is a vfork that exits before we return).
  int error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than setting errno.
  if (error != 0) return system_error(error);
  return std::nullopt;
}

// Removes the file and then its folder; rmdir removes only an empty folder, and any failure of
// either call is ignored.
void remove_installer(const std::string& path) {
  ::unlink(path.c_str());
  ::rmdir(std::filesystem::path(path).parent_path().c_str());
}

}  // namespace quorvane::update
