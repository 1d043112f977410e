// Start at login through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/{identifier}.desktop naming the program by its absolute path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::framework {

// One argument of an Exec line (freedesktop.org Desktop Entry format, "The Exec key"): quoted when
// it holds a reserved character, with `"`, `` ` ``, `$` and `\` escaped inside the quotes, and
// `%` doubled (field codes).
std::string desktop_exec_argument(std::string_view argument);

// The Exec value for `program` and `args`, before the key file's own escaping.
std::string desktop_exec_value(std::string_view program, const std::vector<std::string>& args);

// The text of the entry (the Exec value escaped as a key-file string).
std::string autostart_entry_text(std::string_view name, std::string_view exec_value);

// True when `text` is an entry that starts `exec_value` at login: it is an application entry
// with exactly that Exec, and neither hidden nor switched off by the desktop's settings.
bool autostart_entry_enabled(std::string_view text, std::string_view exec_value);

}  // namespace quorvane::framework
