// The clipboard, write and clear: nothing in the program reads it, except a picture the person
// pastes (paste_image.cpp). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::framework {

enum class ClipboardMark {
  kPlain,
  // Also offers x-kde-passwordManagerHint = "secret", which clipboard managers and
  // history tools honour by not recording the item.
  kSecret,
};

// Puts `text` on the CLIPBOARD selection (UTF8_STRING, TEXT, STRING, text/plain;charset=utf-8,
// text/plain). The program keeps its copy until the selection is cleared or another program
// takes it, and zeroes it then. An error text when the selection could not be taken.
std::optional<std::string> write_clipboard_text(std::string_view text, ClipboardMark mark);

// Empties the clipboard when what is there is still ours; once another program has put
// something there, that is left alone. Never reads the clipboard.
void clear_clipboard_if_owned();

}  // namespace quorvane::framework
