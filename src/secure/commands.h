// keep_seal, keep_open and clip_write: run at once on the window's thread.
//   keep_seal {key: base64} → base64 of the sealed blob; "bad key", "sealed key unavailable"
//   keep_open {sealed: base64} → base64 of the opened bytes; "bad sealed key",
//             "sealed key unavailable"
//   clip_write {text} → null, the text on the clipboard marked secret; a short failure text
#pragma once

#include "src/framework/app.h"

namespace quorvane::secure {
void keep_seal(framework::App& app, framework::CallPtr call);
void keep_open(framework::App& app, framework::CallPtr call);
void clip_write(framework::App& app, framework::CallPtr call);
}  // namespace quorvane::secure
