// The start-at-login facility: autostart|enable writes the entry, autostart|disable removes it,
// autostart|is_enabled reads it back.
#include "src/framework/autostart.h"

#include <errno.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "src/framework/app.h"
#include "src/framework/facilities.h"

namespace quorvane::framework {

namespace {

// Keeps one XDG autostart entry per program identity. The three operations run on the main thread:
// they build the entry's path from the configured identifier and the program's own path from
// /proc/self/exe. Enabling quotes the program path and launch arguments into an Exec value
// (desktop_exec_value), escapes it again as a key-file string and writes the file atomically.
// Reading back parses the file and requires that same Exec value, so an entry written for another
// path or other arguments reads as off. Disabling deletes the file. kReserved lists the characters
// that force an Exec argument into quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr const char* kGroup = "Desktop Entry";

// A key-file string value (freedesktop.org Desktop Entry format, "Possible value types").
std::string escape_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  // The format drops leading spaces of a value, so only the first one is written as \s: " a\tb" is
  // stored as \sa\tb, with the tab written as a backslash and t.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// A boolean key of the entry; `fallback` when it is absent or not a boolean.
bool key_boolean(GKeyFile* file, const char* key, bool fallback) {
  GError* error = nullptr;
  bool value = g_key_file_get_boolean(file, kGroup, key, &error);
  // g_key_file_get_boolean sets an error both when the key is missing and when its text is not a
  // boolean, so both cases take the fallback.
  if (!error) return value;
  g_error_free(error);
  return fallback;
}

// The program's absolute path; after an update replaced the file, the path it was started as.
std::string program_path() {
  g_autofree char* target = g_file_read_link("/proc/self/exe", nullptr);
  if (!target) return {};
  std::string path = target;
  constexpr std::string_view kDeleted = " (deleted)";
  // The kernel adds " (deleted)" to this link once the running file has been removed or replaced;
  // stripping it gives back the path the program was started from.
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

std::string entry_path(const Identity& identity) {
  // For example, identifier org.example.App with XDG_CONFIG_HOME unset gives
  // ~/.config/autostart/org.example.App.desktop.
  g_autofree char* path = g_build_filename(g_get_user_config_dir(), "autostart",
                                           (identity.identifier + ".desktop").c_str(), nullptr);
  return path;
}

class AutostartFacility : public Facility {
 public:
  explicit AutostartFacility(std::vector<std::string> args) : args_(std::move(args)) {}
  std::string_view name() const override { return "autostart"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }

  void add_operations(OperationTable& table) override {
    // The lambdas capture this copy, not `this`, so the stored operations do not refer back to the
    // facility object.
    const auto args = args_;
    table.add(
        "autostart|enable",
        {RunOn::kMainThread, [args](App& app, CallPtr call) {
           auto program = program_path();
           if (program.empty()) return call->reject("cannot find the program's path");
           auto path = entry_path(app.config().identity);
           g_autofree char* folder = g_path_get_dirname(path.c_str());
           // The folder is created private (0700) when it is missing; an existing folder is left
           // as it is.
           if (g_mkdir_with_parents(folder, 0700) != 0) {
             return call->reject(std::string("cannot create ") + folder + ": " + g_strerror(errno));
           }
           auto text = autostart_entry_text(app.config().identity.product_name,
                                            desktop_exec_value(program, args));
           GError* error = nullptr;
           // Written to a temporary file and renamed: never a half-written entry.
           if (!g_file_set_contents_full(path.c_str(), text.data(),
                                         static_cast<gssize>(text.size()),
                                         G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
             std::string message = error->message;
             g_error_free(error);
             return call->reject(message);
           }
           call->resolve(nullptr);
         }});
    table.add("autostart|disable", {RunOn::kMainThread, [](App& app, CallPtr call) {
                                      auto path = entry_path(app.config().identity);
                                      // A missing entry counts as already disabled, so disabling
                                      // twice succeeds.
                                      if (g_unlink(path.c_str()) != 0 && errno != ENOENT) {
                                        return call->reject(std::string("cannot remove ") + path +
                                                            ": " + g_strerror(errno));
                                      }
                                      call->resolve(nullptr);
                                    }});
    table.add("autostart|is_enabled",
              {RunOn::kMainThread, [args](App& app, CallPtr call) {
                 auto path = entry_path(app.config().identity);
                 g_autofree char* contents = nullptr;
                 gsize length = 0;
                 // A missing or unreadable file means not enabled.
                 if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
                   return call->resolve(false);
                 }
                 auto program = program_path();
                 // Both sides use the current program path and the same launch arguments, so an
                 // entry written before the program moved, or with other arguments, reports false.
                 call->resolve(!program.empty() &&
                               autostart_entry_enabled(std::string_view(contents, length),
                                                       desktop_exec_value(program, args)));
               }});
  }

 private:
  std::vector<std::string> args_;
};

}  // namespace

std::string desktop_exec_argument(std::string_view argument) {
  std::string doubled;
  for (char c : argument) {
    doubled += c;
    if (c == '%') doubled += '%';
  }
  // An argument is left bare only when it is non-empty and has no reserved character: 50% becomes
  // 50%% and /opt/my app becomes "/opt/my app". An empty argument is written as "" so that it
  // still counts as an argument.
  if (!doubled.empty() && doubled.find_first_of(kReserved) == std::string::npos) return doubled;
  std::string quoted = "\"";
  for (char c : doubled) {
    // Inside double quotes only these four keep a special meaning, so only they get a backslash:
    // a"b becomes "a\"b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string desktop_exec_value(std::string_view program, const std::vector<std::string>& args) {
  std::string value = desktop_exec_argument(program);
  for (const auto& arg : args) value += " " + desktop_exec_argument(arg);
  return value;
}

std::string autostart_entry_text(std::string_view name, std::string_view exec_value) {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + escape_string_value(name) + "\n";
  // The Exec value is escaped a second time for the key file, so a backslash from the quoting
  // above is stored doubled. g_key_file_get_string removes this layer when autostart_entry_enabled
  // reads the entry back.
  text += "Exec=" + escape_string_value(exec_value) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostart_entry_enabled(std::string_view text, std::string_view exec_value) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
    return false;
  g_autofree char* type = g_key_file_get_string(file, kGroup, "Type", nullptr);
  g_autofree char* exec = g_key_file_get_string(file, kGroup, "Exec", nullptr);
  if (!type || std::string_view(type) != "Application" || !exec || exec_value != exec) return false;
  // A desktop's startup settings switch an entry off with one of these keys.
  return !key_boolean(file, "Hidden", false) &&
         key_boolean(file, "X-GNOME-Autostart-enabled", true);
}

std::unique_ptr<Facility> autostart_facility(std::vector<std::string> launch_args) {
  return std::make_unique<AutostartFacility>(std::move(launch_args));
}

}  // namespace quorvane::framework
