// The updater's HTTP client against a real local server serving well-formed and hostile replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "src/update/http.h"
#include "tests/host/update_local_server.h"

namespace quorvane::update {
namespace {

using namespace std::chrono_literals;
using testing::LocalServer;
using testing::reply;
using testing::request_path;

// Maps each request path to a canned raw reply. Any path not listed gets a 500 with an empty body.
std::string respond(const std::string& head) {
  auto path = request_path(head);
  if (path == "/ok") return reply("200 OK", "hello");
  if (path == "/missing") return reply("404 Not Found", "no");
  // The Location here is relative, so the client has to resolve it against the server's address.
  // The first test counts exactly two requests from this: /to-ok, then /ok.
  if (path == "/to-ok") return reply("302 Found", "", "Location: /ok\r\n");
  // Redirects to itself forever. The case table expects the client to stop after 11 requests (the
  // first one plus ten redirects) and report too many redirects.
  if (path == "/loop") return reply("307 Temporary Redirect", "", "Location: /loop\r\n");
  if (path == "/to-plain-http")
    return reply("301 Moved Permanently", "", "Location: http://example.invalid/x\r\n");
  // Announces 2000 bytes, twice get()'s 1000-byte cap, so the size can be refused from the header
  // alone.
  if (path == "/announced-too-large") {
    return "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" +
           std::string(2000, 'x');
  }
  // Sends no Content-Length, so the size is only known while reading. The 5000 bytes overrun the
  // cap partway through the body.
  if (path == "/streamed-too-large") {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x');
  }
  // Announces 100 bytes but sends 10 before closing, which is why the expected error says 90 bytes
  // remain.
  if (path == "/truncated")
    return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten..";
  // Sends no status line at all, which the client reports as an HTTP/0.9 reply.
  if (path == "/not-http") return "SSH-2.0-OpenSSH_9.2\r\n";
  // Sleeps longer than both the 300 ms limit and the 1200 ms bound in the timeout test.
  if (path == "/slow") {
    std::this_thread::sleep_for(1500ms);
    return reply("200 OK", "late");
  }
  return reply("500 Internal Server Error", "");
}

// Settings shared by the tests: a 5 s limit, and a 1000-byte body cap whose overrun yields the
// "too large" text. Plain http is allowed because LocalServer only speaks http on 127.0.0.1.
HttpRequest get(const std::string& url) {
  return {.url = url,
          .accept = "application/json",
          .timeout = 5s,
          .max_bytes = 1000,
          .too_large = "too large",
          .allow_loopback_http = true};
}

TEST(UpdateHttp, GetsTheBodyWithTheAcceptHeaderAndFollowsRedirects) {
  LocalServer server(respond);
  auto response = http_get(get(server.url("/to-ok")));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response.value().status, 200);
  EXPECT_EQ(std::string(response.value().body.begin(), response.value().body.end()), "hello");
  auto requests = server.requests();
  // One request goes to /to-ok and one to the redirected /ok. The headers are checked on the
  // second request, so they are shown to be sent again after the redirect.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("\r\nAccept: application/json\r\n"), std::string::npos) << requests[1];
  EXPECT_NE(requests[1].find("\r\nUser-Agent: quorvane-updater\r\n"), std::string::npos);
}

TEST(UpdateHttp, AnswersStatusesOrTheClientsErrorText) {
  LocalServer server(respond);
  struct Case {
    const char* path;
    long status;           // when it succeeds
    const char* error;     // a part of the error text otherwise
    std::size_t requests;  // how many the server saw
  } cases[] = {
      {"/missing", 404, nullptr, 1},
      {"/ok", 200, nullptr, 1},
      {"/loop", 0, "Too many redirects (more than 10)", 11},
      {"/to-plain-http", 0, "The updater only uses https addresses, not http://example.invalid/x",
       1},
      {"/announced-too-large", 0, "too large", 1},
      {"/streamed-too-large", 0, "too large", 1},
      {"/truncated", 0, "transfer closed with 90 bytes remaining to read", 1},
      {"/not-http", 0, "Received HTTP/0.9 when not allowed", 1},
  };
  // A running total, because one server is reused for every case and requests() returns all heads
  // seen so far.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    auto response = http_get(get(server.url(c.path)));
    if (c.error) {
      ASSERT_FALSE(response.ok()) << c.path;
      EXPECT_NE(response.error().find(c.error), std::string::npos)
          << c.path << ": " << response.error();
    } else {
      ASSERT_TRUE(response.ok()) << c.path << ": " << response.error();
      EXPECT_EQ(response.value().status, c.status) << c.path;
    }
    seen += c.requests;
    // Checking after each case shows, for example, that /to-plain-http made one request and the
    // refused redirect made none, and that /loop stopped at 11.
    EXPECT_EQ(server.requests().size(), seen) << c.path;
  }
}

TEST(UpdateHttp, TheTimeLimitCoversTheWholeRequest) {
  LocalServer server(respond);
  auto request = get(server.url("/slow"));
  // 300 ms, against the handler's 1500 ms sleep.
  request.timeout = 300ms;
  auto started = std::chrono::steady_clock::now();
  auto response = http_get(request);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("timed out"), std::string::npos) << response.error();
  // Waiting for the slow reply would take at least 1500 ms, so staying under 1200 ms shows the
  // limit applies to the whole transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1200ms);
}

TEST(UpdateHttp, PlainHttpIsRefusedUnlessAllowedForTheLoopback) {
  LocalServer server(respond);
  auto request = get(server.url("/ok"));
  // With loopback http refused, the URL is rejected before any connection, as the empty request
  // list confirms.
  request.allow_loopback_http = false;
  auto response = http_get(request);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "The updater only uses https addresses, not " + server.url("/ok"));
  EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateHttp, UsesTheProxyFromTheEnvironment) {
  // The proxy answers every request itself. http_proxy points at it, and both no_proxy spellings
  // are cleared so no exemption list in the environment can route around it.
  LocalServer proxy([](const std::string&) { return reply("200 OK", "via proxy"); });
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  // http_proxy is cleared straight after the call, before any ASSERT can return early, so later
  // tests do not go through it. The absolute-form request line shows the proxy was used, not a
  // direct connection.
  auto response = http_get(get("http://127.0.0.1:9/latest.json"));
  ::unsetenv("http_proxy");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(std::string(response.value().body.begin(), response.value().body.end()), "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_TRUE(proxy.requests()[0].starts_with("GET http://127.0.0.1:9/latest.json HTTP/1.1\r\n"))
      << proxy.requests()[0];
}

// check_url returns an error text when it refuses a URL and nothing when it allows one. The
// loopback allowance covers only the literal host 127.0.0.1. It does not cover localhost, other
// 127 addresses or look-alike names.
TEST(UpdateHttp, OnlyHttpsOrTheAllowedLoopbackAddressesPass) {
  struct Case {
    const char* url;
    bool allow_loopback_http;
    bool allowed;
  } cases[] = {
      {"https://updates.quorvane.dev/Quorvane/latest.json", false, true},
      {"https://127.0.0.1:8443/x", false, true},
      {"http://127.0.0.1:8080/x", true, true},
      {"http://127.0.0.1:8080/x", false, false},
      {"http://localhost:8080/x", true, false},
      {"http://127.0.0.2/x", true, false},
      {"http://127.0.0.1.example.com/x", true, false},
      {"http://updates.quorvane.dev/x", true, false},
      {"ftp://updates.quorvane.dev/x", false, false},
      {"file:///etc/passwd", true, false},
      {"HTTPS://updates.quorvane.dev/x", false, true},  // schemes are case-insensitive
      {"updates.quorvane.dev/x", false, false},
      {"https://", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!check_url(c.url, c.allow_loopback_http).has_value(), c.allowed) << c.url;
  }
}

// Known codes get their reason phrase. Unlisted codes, even those inside a known class, get
// "<unknown status code>".
TEST(UpdateHttp, StatusTextsCarryTheStandardReason) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  EXPECT_EQ(status_text(299), "299 <unknown status code>");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

}  // namespace
}  // namespace quorvane::update
