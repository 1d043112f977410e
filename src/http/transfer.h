// One HTTP request over libcurl, shared by the updater and the cloud calls: a new handle per
// request, a total time limit that covers the body, a cap on the body, no signals (worker
// threads), the system's certificates, and proxies from the usual environment variables
// (http_proxy, https_proxy, all_proxy, no_proxy; libcurl reads them itself). It records every
// response head it sees, so a caller can tell a reply whose head arrived from one that never
// came, even when libcurl reports the status of a reply whose body was cut off.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/framework/call.h"

namespace quorvane::http {

inline constexpr int kMaxRedirects = 10;

// libcurl's global set-up: once per process, before the first request (main calls it before
// any thread starts; perform() makes sure of it too).
void global_init();

enum class UrlCheck { kAllowed, kInvalid, kRefused };

// https to any host; http to 127.0.0.1 only when `allow_loopback_http` (test builds).
UrlCheck check_url(std::string_view url, bool allow_loopback_http);

struct Request {
  std::string method = "GET";  // GET, POST, PATCH or DELETE
  std::string url;
  std::vector<std::string> headers;  // whole lines, "Name: value"
  std::optional<std::string> body;   // sent whatever the method
  std::chrono::milliseconds timeout{0};
  std::size_t max_bytes = 0;  // a larger body ends the transfer; `too_large` is then set
  bool allow_loopback_http = false;
  const char* user_agent = nullptr;  // none when null
  bool follow_redirects = false;     // libcurl's own policy, at most kMaxRedirects in a row
};

struct Reply {
  bool ok = false;    // the transfer completed
  std::string error;  // libcurl's description when it did not
  bool too_many_redirects = false;
  long status = 0;             // of the last response head seen (0: none)
  bool head_complete = false;  // that head was a final (not 1xx) one and ended
  bool redirecting = false;    // that head was a redirect being followed
  bool too_large = false;
  std::vector<std::uint8_t> body;  // of the last response, as far as it came
  std::string redirect_url;        // where a redirect not followed points
};

// Performs `request`; fails only when no handle can be made.
framework::Result<Reply> perform(const Request& request);

// Whether `value` may go into a header line as it is: no control character but tab, no DEL.
// A CR or LF would otherwise end the line and start a header (or a request) of its own.
bool is_header_safe(std::string_view value);

}  // namespace quorvane::http
