/*
 * Bridge commands that seal and open a key with the user's master key from the Secret Service, and
 * that put secret text on the clipboard. Each one reads its argument and rejects with an error
 * text on failure. Each also wipes the plaintext it held before replying.
 */
#include "src/secure/commands.h"

#include <sodium.h>

#include "src/framework/clipboard.h"
#include "src/secure/base64.h"
#include "src/secure/key_store.h"
#include "src/secure/seal.h"

namespace quorvane::secure {

void keep_seal(framework::App&, framework::CallPtr call) {
  auto key = call->text_arg("key");
  if (!key.ok()) return call->reject(key.error());
  auto plain = base64_decode(key.value());
  if (!plain) return call->reject("bad key");
  auto store = secret_service_key_store();
  auto sealed = seal_bytes(*store, plain->view());
  // Wiped whether or not sealing worked, before either the reject or the resolve.
  plain->wipe();
  if (!sealed.ok()) return call->reject(sealed.error());
  call->resolve(base64_encode(sealed.value()));
}

void keep_open(framework::App&, framework::CallPtr call) {
  auto sealed = call->text_arg("sealed");
  if (!sealed.ok()) return call->reject(sealed.error());
  auto blob = base64_decode(sealed.value());
  // Text that is not canonical base64 is refused before the key store is reached.
  if (!blob) return call->reject("bad sealed key");
  auto store = secret_service_key_store();
  auto plain = open_bytes(*store, blob->view());
  if (!plain.ok()) return call->reject(plain.error());
  // The base64 text is an ordinary text of the bridge; the bytes themselves are wiped here.
  auto text = base64_encode(plain.value().view());
  plain.value().wipe();
  call->resolve(std::move(text));
}

void clip_write(framework::App&, framework::CallPtr call) {
  auto text = call->text_arg("text");
  if (!text.ok()) return call->reject(text.error());
  auto failed = framework::write_clipboard_text(text.value(), framework::ClipboardMark::kSecret);
  sodium_memzero(text.value().data(), text.value().size());  // the clipboard keeps its own copy
  if (failed) return call->reject(*failed);
  call->resolve(nullptr);
}

}  // namespace quorvane::secure
