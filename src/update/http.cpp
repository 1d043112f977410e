/*
 * Implements the updater's GET by following redirects itself, one transfer per hop, so that each
 * address in the chain passes check_url and all hops share one deadline. http_get loops: check the
 * address, compute the time left, make one request with that time, then either return the response
 * or move on to the redirect's location. Each hop moves its body into the same HttpResponse, so
 * the returned body is the last hop's. status_text turns a code into the text used in error
 * messages.
 */
#include "src/update/http.h"

#include "src/http/transfer.h"

namespace quorvane::update {

namespace {

constexpr const char* kUserAgent = "quorvane-updater";

// Only these five codes are followed; 300 and 304 reach the caller as they are.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Hop {
  long status = 0;
  std::string location;  // absolute, for a redirect
};

// One request without following redirects.
Result<Hop> request_once(const HttpRequest& request, const std::string& url,
                         std::chrono::milliseconds remaining, HttpResponse& response) {
  using R = Result<Hop>;
  // Each hop builds a fresh transfer request from the caller's fields, with the time left in place
  // of the full timeout.
  http::Request one;
  one.url = url;
  one.headers = {"Accept: " + request.accept};
  one.timeout = remaining;
  one.max_bytes = request.max_bytes;
  one.allow_loopback_http = request.allow_loopback_http;
  one.user_agent = kUserAgent;
  auto done = http::perform(one);
  if (!done.ok()) return R::failure(done.error());
  auto& reply = done.value();
  // A body over max_bytes fails with the caller's own text, such as "The update feed is larger
  // than 1 MiB".
  if (reply.too_large) return R::failure(request.too_large);
  if (!reply.ok) return R::failure(reply.error);
  // The body is stored before the status is examined, so a redirect's body stays in the response
  // until the next hop replaces it.
  response.body = std::move(reply.body);
  Hop hop{reply.status, {}};
  // A location is taken only for a redirect status; otherwise it stays empty, which http_get
  // treats as the final response.
  if (is_redirect(hop.status)) hop.location = reply.redirect_url;
  return hop;
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
  using R = Result<HttpResponse>;
  using Clock = std::chrono::steady_clock;
  // One steady-clock deadline covers every hop, so redirects cannot stretch the total past the
  // timeout.
  const auto deadline = Clock::now() + request.timeout;
  std::string url = request.url;
  HttpResponse response;
  for (int redirects = 0;; ++redirects) {
    // Every address, the first one and each redirect target, is checked before it is requested, so
    // a redirect to plain http is refused unless loopback http is allowed.
    if (auto refused = check_url(url, request.allow_loopback_http)) return R::failure(*refused);
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The message gives the configured timeout in milliseconds: 60000 for the feed's 60 seconds.
    if (remaining.count() <= 0) {
      return R::failure("Operation timed out after " + std::to_string(request.timeout.count()) +
                        " milliseconds");
    }
    auto hop = request_once(request, url, remaining, response);
    if (!hop.ok()) return R::failure(hop.error());
    response.status = hop.value().status;
    // A redirect status without a location is returned as it is, and the caller's 2xx check then
    // refuses it.
    if (!is_redirect(response.status) || hop.value().location.empty()) return response;
    // The counter equals kMaxRedirects only after that many redirects have been followed, so at
    // most kMaxRedirects + 1 requests are made before this failure.
    if (redirects == kMaxRedirects) {
      return R::failure("Too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
    }
    url = hop.value().location;
  }
}

std::optional<std::string> check_url(std::string_view text, bool allow_loopback_http) {
  // Maps the transfer layer's verdict to the updater's messages; a value outside the three listed
  // cases falls through to the https message.
  switch (http::check_url(text, allow_loopback_http)) {
    case http::UrlCheck::kAllowed:
      return std::nullopt;
    case http::UrlCheck::kInvalid:
      return "Not a valid address: " + std::string(text);
    case http::UrlCheck::kRefused:
      break;
  }
  return "The updater only uses https addresses, not " + std::string(text);
}

std::string status_text(long status) {
  // The standard reason phrases (RFC 9110 §15 and the registered extensions).
  static const std::pair<long, const char*> kReasons[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  // A linear scan of the table; a code not in it, such as 299, gives "299 <unknown status code>".
  std::string reason = "<unknown status code>";
  for (const auto& [code, phrase] : kReasons) {
    if (code == status) reason = phrase;
  }
  return std::to_string(status) + " " + reason;
}

}  // namespace quorvane::update
