/*
 * Encodes a GdkPixbuf as PNG on a task from App::spawn_async_task and answers the call with the
 * bytes in standard base64. The picture, the call and the texts travel together in one shared Work
 * that the task lambda keeps alive. answer_png_bytes is also called directly with PNG bytes that
 * are already encoded.
 */
#include "src/framework/png_answer.h"

#include <memory>

#include "src/framework/app.h"

namespace quorvane::framework {

void answer_png_bytes(Call& call, const char* data, gsize size) {
  g_autofree gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(data), size);
  call.resolve(std::string(text));
}

void answer_png(GObjectPtr<GdkPixbuf> picture, CallPtr call, PngAnswer texts) {
  struct Work {
    GObjectPtr<GdkPixbuf> picture;
    CallPtr call;
    PngAnswer texts;
  };
  auto work = std::make_shared<Work>(Work{std::move(picture), std::move(call), std::move(texts)});
  App::spawn_async_task([work] {
    g_autofree gchar* png = nullptr;
    gsize size = 0;
    ErrorHolder error;
    if (!gdk_pixbuf_save_to_buffer(work->picture.get(), &png, &size, "png", error.out(), nullptr))
      return work->call->reject(work->texts.failed + ": " + error.text());
    // The limit is checked against the size of the encoded PNG, after encoding.
    if (size > work->texts.max_bytes) return work->call->reject(work->texts.too_large);
    answer_png_bytes(*work->call, png, size);
  });
}

}  // namespace quorvane::framework
