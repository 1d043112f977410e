// The program's own folders under the user's data and cache homes hold the vault, the PIN
// record, the sealed key and the device key: they are made, or tightened, so that only their
// owner may enter them, whatever the umask, before anything is stored there.
#pragma once

#include <string>

#include "src/framework/call.h"

namespace quorvane::framework {

// Makes `path` a folder that only this user may enter: missing parents are created with mode
// 0700 (as the XDG Base Directory rules ask), the folder itself with 0700; an existing folder
// of this user loses every group and other permission. A path that is not a folder, or one of
// another user, is an error. Answers the path, or the error text.
Result<std::string> make_private_folder(const std::string& path);

// "{base}/{identifier}" and, inside it, "{base}/{identifier}/webview", both made private;
// answers the inner one (the web view's folder under that base).
Result<std::string> private_webview_folder(const std::string& base, const std::string& identifier);

}  // namespace quorvane::framework
