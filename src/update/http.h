// One GET over libcurl for the updater: a total time limit, a size cap, a bounded number of
// redirects (each checked like the first address), the system's certificates, and proxies from
// the usual environment variables (http_proxy, https_proxy, all_proxy, no_proxy).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/framework/call.h"
#include "src/http/transfer.h"

namespace quorvane::update {

using framework::Result;

struct HttpRequest {
  std::string url;
  std::string accept;
  std::chrono::milliseconds timeout{0};  // the whole request, redirects and body included
  std::size_t max_bytes = 0;             // a larger body fails with `too_large`
  std::string too_large;
  // Test builds only: also plain http, to 127.0.0.1 alone.
  bool allow_loopback_http = false;
};

struct HttpResponse {
  long status = 0;
  std::vector<std::uint8_t> body;
};

using http::kMaxRedirects;

// The response after redirects, or the client's error text (connection, time-out, size,
// refused address).
Result<HttpResponse> http_get(const HttpRequest& request);

// Whether the updater may ask `url`: https to any host, or (when allowed) http to 127.0.0.1.
// An error text otherwise.
std::optional<std::string> check_url(std::string_view url, bool allow_loopback_http);

// "404 Not Found": the code and its standard reason phrase, or "<unknown status code>".
std::string status_text(long status);

}  // namespace quorvane::update
