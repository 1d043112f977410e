/*
 * Checks the helpers that write and read a desktop autostart entry: desktop_exec_argument quotes
 * one argument, desktop_exec_value joins a program and its arguments, autostart_entry_text puts an
 * Exec value into a fixed entry text, and autostart_entry_enabled reads an entry back against the
 * Exec value it expects. Each helper's output is the next one's input, so the tests chain them in
 * that order.
 */
#include "src/framework/autostart.h"

#include <gtest/gtest.h>

namespace quorvane::framework {
namespace {

TEST(Autostart, ExecArgumentsAreQuotedOnlyWhenNeeded) {
  // Each pair is a path and its Exec form. A path with none of space, double quote, $, backtick,
  // backslash or apostrophe stays bare, and one with them is wrapped in double quotes with all but
  // the apostrophe escaped. A % is doubled without quoting, and an empty path becomes an empty
  // quoted pair.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/quorvane", "/usr/bin/quorvane"},
      {"/opt/My Apps/quorvane", "\"/opt/My Apps/quorvane\""},
      {"/home/a\"b/q", "\"/home/a\\\"b/q\""},
      {"/home/$USER/q", "\"/home/\\$USER/q\""},
      {"/home/a`b/q", "\"/home/a\\`b/q\""},
      {"/home/a\\b/q", "\"/home/a\\\\b/q\""},
      {"/home/it's/q", "\"/home/it's/q\""},
      {"/home/100%/q", "/home/100%%/q"},
      {"", "\"\""},
  };
  for (const auto& [argument, expected] : cases) {
    EXPECT_EQ(desktop_exec_argument(argument), expected) << argument;
  }
  EXPECT_EQ(desktop_exec_value("/usr/bin/quorvane", {}), "/usr/bin/quorvane");
  EXPECT_EQ(desktop_exec_value("/usr/bin/quorvane", {"--hidden", "a b"}),
            "/usr/bin/quorvane --hidden \"a b\"");
}

TEST(Autostart, EntryText) {
  EXPECT_EQ(autostart_entry_text("Quorvane", "/usr/bin/quorvane"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Quorvane\n"
            "Exec=/usr/bin/quorvane\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // A backslash inside a quoted argument is escaped twice: once for the Exec quoting, once as
  // a key-file string (four in the file for one in the path).
  auto exec = desktop_exec_value("/a\\b c/q", {});
  EXPECT_EQ(exec, "\"/a\\\\b c/q\"");
  auto text = autostart_entry_text("Quorvane", exec);
  EXPECT_NE(text.find("Exec=\"/a\\\\\\\\b c/q\"\n"), std::string::npos) << text;
}

TEST(Autostart, ReadingTheEntryBack) {
  const std::string exec = desktop_exec_value("/opt/My Apps/quorvane", {});
  const std::string ours = autostart_entry_text("Quorvane", exec);
  EXPECT_TRUE(autostart_entry_enabled(ours, exec));
  // Only Hidden=true turns our own entry off, and any other Hidden value leaves it on. A different
  // Exec, a Type other than Application, another group, X-GNOME-Autostart-enabled=false or
  // unreadable text each read as not enabled.
  struct Case {
    std::string text;
    bool enabled;
  } cases[] = {
      {ours + "Hidden=true\n", false},
      {ours + "Hidden=false\n", true},
      {ours + "Hidden=perhaps\n", true},
      {"[Desktop Entry]\nType=Application\nName=Quorvane\nExec=\"/opt/My Apps/quorvane\"\n"
       "X-GNOME-Autostart-enabled=false\n",
       false},
      {"[Desktop Entry]\nType=Application\nName=Quorvane\nExec=/usr/bin/quorvane\n", false},
      {"[Desktop Entry]\nType=Link\nName=Quorvane\nExec=\"/opt/My Apps/quorvane\"\n", false},
      {"[Other]\nExec=\"/opt/My Apps/quorvane\"\n", false},
      {"not a key file", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart_entry_enabled(c.text, exec), c.enabled) << c.text;
}

}  // namespace
}  // namespace quorvane::framework
