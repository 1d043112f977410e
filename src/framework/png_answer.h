// Answers a call with a picture as PNG in standard base64, encoded off the main thread (a large
// picture takes a while). Framework-internal: the pasted picture and the screen grab.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "src/framework/call.h"
#include "src/framework/gobject_ptr.h"

namespace quorvane::framework {

struct PngAnswer {
  std::string failed;     // "{failed}: {reason}" when the picture cannot be encoded
  std::string too_large;  // the refusal when the PNG is over `max_bytes`
  gsize max_bytes;
};

// `picture` must be the caller's alone from here on.
void answer_png(GObjectPtr<GdkPixbuf> picture, CallPtr call, PngAnswer texts);

// Answers `call` with `size` bytes of PNG from `data` as standard base64.
void answer_png_bytes(Call& call, const char* data, gsize size);

}  // namespace quorvane::framework
