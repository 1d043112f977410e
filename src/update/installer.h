// Handing a verified installer over: its kind from its bytes, a private folder under the
// temporary folder, and a detached start in its own session.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/updater_settings.h"
#include "src/framework/call.h"

namespace quorvane::update {

using framework::Result;

enum class InstallerKind { kElf, kScript };

// An ELF executable (7F 'E' 'L' 'F') or a script ("#!"); anything else is not an installer.
std::optional<InstallerKind> installer_kind(std::span<const std::uint8_t> bytes);

// The installer's command line after its own path:
//   [--quiet | --passive] --wait-pid PID --relaunch PROGRAM
std::vector<std::string> installer_arguments(InstallMode mode, pid_t pid, std::string_view program);

// $TMPDIR when it names an absolute folder, otherwise /tmp.
std::string temporary_folder();
// The absolute path of the running program.
std::string running_program();

// Writes the installer into a new folder (mode 0700) under `parent`, executable by its owner
// only; its path, or the system's error text (nothing is left behind on failure).
Result<std::string> write_installer(std::span<const std::uint8_t> bytes, InstallerKind kind,
                                    const std::string& parent);

// Starts `path` with `arguments` in a session of its own, standard input from /dev/null, no
// descriptor of ours but standard output and error; nothing waits for it. The system's error
// text when it cannot be started.
std::optional<std::string> start_detached(const std::string& path,
                                          const std::vector<std::string>& arguments);

// Removes a written installer and its folder (after a refused start).
void remove_installer(const std::string& path);

}  // namespace quorvane::update
