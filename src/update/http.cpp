#include "src/update/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quorvane::update {

namespace {

constexpr const char* kUserAgent = "quorvane-updater";

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  CURL* curl;
  std::vector<std::uint8_t>* body;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t length = size * count;
  if (sink->body->empty()) {
    // One allocation for an announced length (already checked against the cap by libcurl).
    curl_off_t announced = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && static_cast<std::uint64_t>(announced) <= sink->max_bytes) {
      sink->body->reserve(static_cast<std::size_t>(announced));
    }
  }
  if (sink->body->size() + length > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  sink->body->insert(sink->body->end(), data, data + length);
  return length;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  CurlPtr<char> owned(text);
  return std::string(text);
}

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
  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) return R::failure("the HTTP client cannot be created");
  CurlPtr<curl_slist> headers(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  char error[CURL_ERROR_SIZE] = "";
  response.body.clear();
  Sink sink{curl.get(), &response.body, request.max_bytes};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.allow_loopback_http ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // followed by hand, each address checked
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<long long>(1, remaining.count())));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  // No CURLOPT_PROXY: libcurl then reads the proxy environment variables itself.

  CURLcode code = curl_easy_perform(h);
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) return R::failure(request.too_large);
  if (code != CURLE_OK) return R::failure(error[0] ? error : curl_easy_strerror(code));

  Hop hop;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
  if (is_redirect(hop.status)) {
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (location) hop.location = location;
  }
  return hop;
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
  using R = Result<HttpResponse>;
  using Clock = std::chrono::steady_clock;
  global_init();
  const auto deadline = Clock::now() + request.timeout;
  std::string url = request.url;
  HttpResponse response;
  for (int redirects = 0;; ++redirects) {
    if (auto refused = check_url(url, request.allow_loopback_http)) return R::failure(*refused);
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      return R::failure("Operation timed out after " + std::to_string(request.timeout.count()) +
                        " milliseconds");
    }
    auto hop = request_once(request, url, remaining, response);
    if (!hop.ok()) return R::failure(hop.error());
    response.status = hop.value().status;
    if (!is_redirect(response.status) || hop.value().location.empty()) return response;
    if (redirects == kMaxRedirects) {
      return R::failure("Too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
    }
    url = hop.value().location;
  }
}

std::optional<std::string> check_url(std::string_view text, bool allow_loopback_http) {
  CurlPtr<CURLU> url(curl_url());
  if (!url) return "the HTTP client cannot be created";
  std::string owned(text);
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) {
    return "Not a valid address: " + owned;
  }
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST);
  if (scheme == "https" && host && !host->empty()) return std::nullopt;
  if (allow_loopback_http && scheme == "http" && host == "127.0.0.1") return std::nullopt;
  return "The updater only uses https addresses, not " + owned;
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
  std::string reason = "<unknown status code>";
  for (const auto& [code, phrase] : kReasons) {
    if (code == status) reason = phrase;
  }
  return std::to_string(status) + " " + reason;
}

}  // namespace quorvane::update
