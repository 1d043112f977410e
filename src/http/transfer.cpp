/*
 * Runs one HTTP exchange per call on a fresh libcurl handle, and checks URLs and header values
 * before they are used. perform sets the options, then hands one Sink to both callbacks: on_header
 * tracks each response head (its status, whether it had a Location line, whether a final head
 * ended) and empties the body at each new head, while collect appends body bytes under the cap.
 * After the transfer, perform folds libcurl's result code and the Sink's flags into the Reply.
 */
#include "src/http/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quorvane::http {

namespace {

// One deleter overloaded per libcurl type, so each CurlPtr<T> frees its handle, URL, header list
// or libcurl-allocated string with the matching cleanup call.
struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// State shared by collect and on_header for one transfer; it points at perform's local handle and
// Reply, so it must not outlive the curl_easy_perform call.
struct Sink {
  CURL* curl;
  Reply* reply;
  std::size_t max_bytes;
  bool follow_redirects;
  bool location = false;  // the current head has a Location line
};

// libcurl's write callback: returning any count other than the bytes offered makes libcurl stop
// the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  auto& body = sink->reply->body;
  std::size_t length = size * count;
  if (body.empty()) {
    // One allocation for an announced length within the cap.
    curl_off_t announced = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && static_cast<std::uint64_t>(announced) <= sink->max_bytes) {
      body.reserve(static_cast<std::size_t>(announced));
    }
  }
  // The cap counts what is held plus this chunk: with max_bytes 1000 and 900 bytes held, a
  // 200-byte chunk sets too_large and none of it is kept.
  if (body.size() + length > sink->max_bytes) {
    sink->reply->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  body.insert(body.end(), data, data + length);
  return length;
}

// The prefix must be given in lower case; only the line's ASCII letters are folded, so "Location:"
// and "LOCATION:" both match "location:".
bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Every head of the exchange passes here, line by line: the heads of redirects and of interim
// (1xx) replies too. The last one decides whether a final head arrived whole.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  auto* reply = sink->reply;
  std::size_t length = size * count;
  std::string_view line(data, length);
  // A status line starts a new head, so the previous head's flags and body are dropped.
  if (line.starts_with("HTTP/")) {
    reply->head_complete = false;
    reply->redirecting = false;
    reply->body.clear();  // a redirect's body is not the reply's
    sink->location = false;
    auto space = line.find(' ');
    long status = 0;
    if (space != std::string_view::npos) {
      // Reads at most three digits after the first space: "HTTP/1.1 301 Moved" and "HTTP/2 301"
      // both give 301, and a line without a space leaves 0.
      for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') break;
        status = status * 10 + (line[i] - '0');
      }
    }
    reply->status = status;
  } else if (starts_with_nocase(line, "location:")) {
    sink->location = true;
  } else if (line == "\r\n" || line == "\n") {
    // The blank line ends a head; a 1xx status stays below 200, so an interim head never counts as
    // complete and the next status line takes over.
    if (reply->status >= 200 && !reply->head_complete) {
      reply->head_complete = true;
      reply->redirecting =
          sink->follow_redirects && sink->location && reply->status >= 300 && reply->status < 400;
    }
  }
  return length;
}

}  // namespace

// std::call_once lets main and perform on any thread call this, with curl_global_init running only
// on the first call.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Uses libcurl's own URL parser, so the verdict follows how the transfer will read the URL:
// kInvalid when it cannot parse, kRefused for any scheme or host outside the two allowed cases.
UrlCheck check_url(std::string_view text, bool allow_loopback_http) {
  CurlPtr<CURLU> url(curl_url());
  if (!url) return UrlCheck::kInvalid;
  std::string owned(text);
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) {
    return UrlCheck::kInvalid;
  }
  // A copy of one URL part, with libcurl's string freed; an absent part gives nullopt, which
  // compares unequal to any text.
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK) return std::nullopt;
    CurlPtr<char> owned_value(value);
    return std::string(value);
  };
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  if (scheme == "https" && host && !host->empty()) return UrlCheck::kAllowed;
  if (allow_loopback_http && scheme == "http" && host == "127.0.0.1") return UrlCheck::kAllowed;
  return UrlCheck::kRefused;
}

// Tab is the only control byte let through; bytes from 0x80 up pass as they are.
bool is_header_safe(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// A failed Result only when the handle or the header list cannot be built; a failed transfer comes
// back as a Reply with ok false.
framework::Result<Reply> perform(const Request& request) {
  using R = framework::Result<Reply>;
  global_init();
  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) return R::failure("the HTTP client cannot be created");
  CurlPtr<curl_slist> headers;
  auto add_header = [&headers](const char* line) {
    // Appending returns the list's head, or null (the list unchanged) when out of memory.
    curl_slist* head = curl_slist_append(headers.get(), line);
    if (head && !headers) headers.reset(head);
    return head != nullptr;
  };
  for (const auto& line : request.headers) {
    if (!add_header(line.c_str())) return R::failure("the HTTP client cannot be created");
  }
  // No "Expect: 100-continue" before a larger body: the services answer without it.
  if (request.body && !add_header("Expect:")) {
    return R::failure("the HTTP client cannot be created");
  }

  Reply reply;
  char error[CURL_ERROR_SIZE] = "";
  Sink sink{curl.get(), &reply, request.max_bytes, request.follow_redirects};
  // The same list binds redirects, so a followed redirect cannot leave https unless loopback http
  // is allowed.
  const char* protocols = request.allow_loopback_http ? "http,https" : "https";

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.user_agent) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent);
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    // POSTFIELDS makes the request a POST; keep the asked method on the wire.
    if (request.method != "POST")
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
  }
  // A zero or negative timeout becomes 1 ms, since libcurl reads 0 as no limit at all.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<long long>(1, request.timeout.count())));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
  // A proxy's answer to CONNECT is not the service's reply.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  // No CURLOPT_PROXY: libcurl then reads the proxy environment variables itself.

  CURLcode code = curl_easy_perform(h);
  // A body over the cap already ends the transfer with a write error; too_large is checked as well
  // so ok stays false for a cut-off body.
  reply.ok = code == CURLE_OK && !reply.too_large;
  if (code != CURLE_OK) reply.error = error[0] ? error : curl_easy_strerror(code);
  reply.too_many_redirects = code == CURLE_TOO_MANY_REDIRECTS;
  // With redirects not followed, libcurl still reports where a 3xx reply would have led; the text
  // is copied because libcurl owns that pointer.
  if (code == CURLE_OK && !request.follow_redirects) {
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (location) reply.redirect_url = location;
  }
  return reply;
}

}  // namespace quorvane::http
