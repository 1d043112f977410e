// Serves quorvane://localhost/: every path answers the one embedded page, decompressed, with a
// fresh style nonce and the served content policy.
#include <brotli/decode.h>
#include <libsoup/soup.h>

#include <string>

#include "src/framework/gobject_ptr.h"
#include "src/framework/page_policy.h"
#include "src/framework/webview_parts.h"

namespace quorvane::framework {

namespace {

// Decodes the Brotli stream 64 KiB at a time. A result of NEEDS_MORE_OUTPUT goes round again. A
// decoder that cannot be created, a decoding error, or input that ends before the stream is
// complete all give nothing.
std::optional<std::string> decompress(std::span<const unsigned char> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  const uint8_t* next_in = compressed.data();
  size_t available_in = compressed.size();
  for (;;) {
    uint8_t buffer[65536];
    uint8_t* next_out = buffer;
    size_t available_out = sizeof buffer;
    auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
    // What this round produced is appended before the result is checked, so the final chunk is
    // kept on success.
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::nullopt;  // truncated
  }
}

// Every failure reaches the page as a GIO not-found error carrying `message`.
void fail(WebKitURISchemeRequest* request, const char* message) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
}

// `data` is the AppConfig handed over in register_page_scheme. A null path is treated as "", which
// resolves to the index page.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& config = *static_cast<const AppConfig*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = resolve_asset_path(path ? path : "", config.page.assets);
  if (!asset) return fail(request, "no such page");
  // at() finds the key here, because resolve_asset_path only answers keys that are in the map.
  auto page = decompress(config.page.assets.at(*asset));
  if (!page) return fail(request, "the embedded page is damaged");

  std::vector<std::string> style_nonces;
  std::string text;
  // If the system random source fails, the request fails too, rather than serving the page with
  // its placeholders left in.
  try {
    text = fill_nonces(*page, config.page.style_nonce_placeholder, os_random_u64, style_nonces);
  } catch (const std::exception& e) {
    return fail(request, e.what());
  }
  // Both branches are const lvalues of the same type, so the hash list is used without a copy.
  // Pages here carry no script nonces.
  static const std::vector<std::string> kNone;
  auto hashes = config.page.script_hashes.find(*asset);
  auto policy = compose_policy(config.content_policy,
                               hashes == config.page.script_hashes.end() ? kNone : hashes->second,
                               {}, style_nonces);

  auto size = static_cast<gssize>(text.size());
  // g_bytes_new copies the text, and the stream keeps its own reference, so this one is dropped at
  // once.
  auto* bytes = g_bytes_new(text.data(), text.size());
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), "text/html; charset=utf-8");
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // no-store keeps the web view from reusing a stored copy, so every load comes through serve and
  // gets new nonces.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The config is passed as user data with no destroy function, so it must outlive the context. The
// scheme is registered as secure and CORS-enabled.
void register_page_scheme(WebKitWebContext* context, const AppConfig& config) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve,
                                         const_cast<AppConfig*>(&config), nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace quorvane::framework
