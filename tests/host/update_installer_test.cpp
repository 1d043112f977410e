/*
 * Tests how the updater handles an installer. The kind is judged from the leading bytes, and the
 * argument list names the mode, the pid to wait for and the program to relaunch. The installer is
 * written into a fresh 0700 folder under a given base and started detached in a session of its
 * own, without inherited descriptors. Scratch gives each test an isolated folder that it deletes
 * at the end. wait_for_file polls for the record a started script writes, since that process runs
 * on its own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "src/update/installer.h"
#include "tests/host/update_test_support.h"

namespace quorvane::update {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;

// A private scratch folder per test.
class Scratch {
 public:
  // mkdtemp replaces the X's with a unique suffix in place, which is why it gets name.data(), and
  // creates the folder.
  Scratch() {
    std::string name = (fs::temp_directory_path() / "quorvane-installer-test-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  // Also removes any installer folders that write_installer made inside it.
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Waits up to five seconds for a file that a started process writes.
std::string wait_for_file(const fs::path& path) {
  // 500 tries of 10 ms make the five seconds. The file is read even if it never appeared, and that
  // gives an empty string for the later checks to report.
  for (int i = 0; i < 500 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_file(path);
}

// ELF needs all four magic bytes and a script needs "#!" at offset 0. Anything shorter, shifted or
// of another format gives nullopt.
TEST(Installer, KindComesFromTheFirstBytes) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<InstallerKind> kind;
  } cases[] = {
      {{0x7F, 'E', 'L', 'F', 2, 1, 1}, InstallerKind::kElf},
      {{0x7F, 'E', 'L', 'F'}, InstallerKind::kElf},
      {bytes_of("#!/bin/sh\n"), InstallerKind::kScript},
      {bytes_of("#!"), InstallerKind::kScript},
      {bytes_of("MZ\x90\x00"), std::nullopt},  // a Windows installer
      {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, std::nullopt},
      {bytes_of(" #!/bin/sh"), std::nullopt},
      {bytes_of("#/bin/sh"), std::nullopt},
      {{0x7F, 'E', 'L'}, std::nullopt},
      {bytes_of("#"), std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installer_kind(c.bytes), c.kind) << std::string(c.bytes.begin(), c.bytes.end());
  }
}

// kBasicUi adds no mode flag. Each list ends with --wait-pid and the pid, then --relaunch and the
// program, in that order.
TEST(Installer, ArgumentsNameTheModeThePidAndTheProgram) {
  EXPECT_EQ(installer_arguments(InstallMode::kQuiet, 42, "/opt/quorvane/quorvane"),
            (std::vector<std::string>{"--quiet", "--wait-pid", "42", "--relaunch",
                                      "/opt/quorvane/quorvane"}));
  EXPECT_EQ(installer_arguments(InstallMode::kPassive, 7, "/p"),
            (std::vector<std::string>{"--passive", "--wait-pid", "7", "--relaunch", "/p"}));
  EXPECT_EQ(installer_arguments(InstallMode::kBasicUi, 7, "/p"),
            (std::vector<std::string>{"--wait-pid", "7", "--relaunch", "/p"}));
}

TEST(Installer, RunningProgramIsAnAbsolutePath) {
  auto program = running_program();
  EXPECT_TRUE(program.starts_with("/")) << program;
  EXPECT_TRUE(fs::exists(program));
}

// Two writes of the same bytes must land in different subfolders, each directly under the base.
TEST(Installer, IsWrittenIntoAFreshPrivateFolder) {
  Scratch scratch;
  const auto bytes = bytes_of("#!/bin/sh\nexit 0\n");
  auto first = write_installer(bytes, InstallerKind::kScript, scratch.path());
  auto second = write_installer(bytes, InstallerKind::kScript, scratch.path());
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(fs::path(first.value()).parent_path(), fs::path(second.value()).parent_path());
  struct stat folder {
  }, file{};
  ASSERT_EQ(stat(fs::path(first.value()).parent_path().c_str(), &folder), 0);
  ASSERT_EQ(stat(first.value().c_str(), &file), 0);
  // Masking with 07777 keeps the special bits as well as the permissions, so an extra setuid,
  // setgid or sticky bit would also fail.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0700u);
  EXPECT_EQ(fs::path(first.value()).parent_path().parent_path(), scratch.path());
  EXPECT_EQ(read_file(first.value()), "#!/bin/sh\nexit 0\n");

  // Removing the installer must take its private folder with it.
  remove_installer(first.value());
  EXPECT_FALSE(fs::exists(fs::path(first.value()).parent_path()));
}

// A failed write reports the system's text for the error, here a missing folder.
TEST(Installer, AWriteThatCannotBeMadeGivesTheSystemsText) {
  auto written = write_installer(bytes_of("#!/bin/sh\n"), InstallerKind::kScript,
                                 "/nonexistent-quorvane-folder");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No such file or directory");
}

TEST(Installer, StartsDetachedWithItsArgumentsAndNoneOfOurDescriptors) {
  Scratch scratch;
  // The script writes to tmp and then renames it, so wait_for_file never reads a half-written
  // record. Field 6 of /proc/PID/stat is the session id.
  auto record = scratch.path() / "record";
  // The installer records its arguments, its session and its open descriptors.
  std::string script =
      "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo \"session $(cut -d' ' -f6 /proc/$$/stat) pid $$\";"
      " ls /proc/$$/fd | tr '\\n' ' '; echo; } > '" +
      (scratch.path() / "tmp").string() + "' && mv '" + (scratch.path() / "tmp").string() + "' '" +
      record.string() + "'\n";
  auto path = write_installer(bytes_of(script), InstallerKind::kScript, scratch.path());
  ASSERT_TRUE(path.ok());
  // A descriptor of ours that is not close-on-exec, like a lock file's.
  int opened = ::open("/dev/null", O_RDONLY);
  // F_DUPFD returns the lowest free descriptor at or above 50, with close-on-exec cleared. Only
  // start_detached closing it can keep it out of the child.
  int leaked = ::fcntl(opened, F_DUPFD, 50);
  ::close(opened);
  ASSERT_GE(leaked, 50);

  // The argument with spaces checks that arguments reach the script as-is, not split by a shell.
  auto error = start_detached(path.value(), {"--quiet", "--relaunch", "/a path/with spaces"});
  ::close(leaked);
  ASSERT_FALSE(error) << *error;
  auto text = wait_for_file(record);
  EXPECT_TRUE(text.starts_with("--quiet\n--relaunch\n/a path/with spaces\n")) << text;
  // A session of its own: the installer leads it.
  auto session_at = text.find("session ");
  ASSERT_NE(session_at, std::string::npos) << text;
  long session = 0, pid = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + session_at, "session %ld pid %ld", &session, &pid), 2);
  // A session id equal to the script's own pid means it leads a new session. A session different
  // from ours shows it left the test's session.
  EXPECT_EQ(session, pid);
  EXPECT_NE(session, static_cast<long>(getsid(0)));
  // Only the standard streams (and the descriptor `ls` opens for reading the folder).
  auto fds = text.substr(text.rfind("\n", text.size() - 2) + 1);
  EXPECT_EQ(fds.find(" " + std::to_string(leaked) + " "), std::string::npos) << fds;
}

// Exec failures must come back as the system's text. A missing interpreter gives ENOENT. A file
// created by ofstream lacks the execute bit, so it gives EACCES.
TEST(Installer, ARefusedStartGivesTheSystemsText) {
  Scratch scratch;
  auto missing_interpreter = write_installer(bytes_of("#!/nonexistent/interpreter\n"),
                                             InstallerKind::kScript, scratch.path());
  ASSERT_TRUE(missing_interpreter.ok());
  EXPECT_EQ(start_detached(missing_interpreter.value(), {}).value_or(""),
            "No such file or directory");

  auto not_runnable = scratch.path() / "plain";
  std::ofstream(not_runnable) << "#!/bin/sh\n";
  EXPECT_EQ(start_detached(not_runnable, {}).value_or(""), "Permission denied");
}

}  // namespace
}  // namespace quorvane::update
