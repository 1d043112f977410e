// Sending cloud requests and mapping what comes back: the mapping as a table over what a
// transfer can bring, then real transfers against a local server (cut bodies, a stall past the
// limit, a token that would inject a header, a proxy named by the environment).
#include "src/sync/cloud_send.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/host/update_local_server.h"

namespace quorvane::sync {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using update::testing::LocalServer;
using update::testing::reply;
using update::testing::request_path;

// Builds a transfer result with the given status and body. ok marks a completed transfer and head
// marks a complete response head; both default to true.
http::Reply transfer(long status, std::string body, bool ok = true, bool head = true) {
  http::Reply r;
  r.ok = ok;
  r.status = status;
  r.head_complete = head;
  r.body.assign(body.begin(), body.end());
  return r;
}

// {"ok": value} or {"err": text}, to compare in one table.
json outcome(const CloudReply& reply) {
  auto copy = reply;
  return copy.ok() ? json{{"ok", copy.value()}} : json{{"err", copy.error()}};
}

json failed(const std::string& text) { return {{"err", text}}; }
json succeeded(const json& value) { return {{"ok", value}}; }

TEST(CloudReplyMapping, EveryRow) {
  // A redirect that was being followed when the transfer failed.
  http::Reply redirecting = transfer(302, "", false);
  redirecting.redirecting = true;
  // A complete 301 head whose redirect limit ran out; ok is cleared so the transfer counts as
  // failed.
  http::Reply too_many = transfer(301, "");
  too_many.ok = false;
  too_many.too_many_redirects = true;
  http::Reply too_large = transfer(200, R"({"a":1})");
  too_large.too_large = true;
  // 200 nested arrays, far deeper than a bridge message may nest.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Case {
    const char* what;
    http::Reply reply;
    // A missing or cut head, a failed redirect and too many redirects all give "offline". A 200 or
    // 204 gives the parsed body, or null when the body is empty, not JSON, has trailing text, was
    // cut, passed the cap or nests too deep. Other statuses give error.message or an error text,
    // and fall back to "HTTP " plus the status when that is empty, not a string or the body was
    // cut.
    json expected;
  } cases[] = {
      {"no head at all", transfer(0, "", false, false), {{"err", "offline"}}},
      {"a head cut before its end", transfer(200, "", false, false), {{"err", "offline"}}},
      {"a redirect being followed failed", redirecting, {{"err", "offline"}}},
      {"too many redirects", too_many, {{"err", "offline"}}},
      {"200 with an object", transfer(200, R"({"name":"n"})"), {{"ok", {{"name", "n"}}}}},
      {"200 with a string", transfer(200, R"("text")"), {{"ok", "text"}}},
      {"200 with a number", transfer(200, "42"), {{"ok", 42}}},
      {"204 without a body", transfer(204, ""), {{"ok", nullptr}}},
      {"200 with HTML", transfer(200, "<html>"), {{"ok", nullptr}}},
      {"200 with trailing junk", transfer(200, R"({"a":1} x)"), {{"ok", nullptr}}},
      {"200 cut mid-body", transfer(200, R"({"a":1}   )", false), {{"ok", nullptr}}},
      {"200 past the cap", too_large, {{"ok", nullptr}}},
      {"200 nested deeper than the bridge", transfer(200, deep), {{"ok", nullptr}}},
      {"404 with error.message",
       transfer(
           404,
           R"({"error":{"code":404,"message":"Document \"x\" not found.","status":"NOT_FOUND"}})"),
       {{"err", "Document \"x\" not found."}}},
      {"400 with an empty error text", transfer(400, R"({"error":""})"), {{"err", "HTTP 400"}}},
      {"400 with an error text",
       transfer(400, R"({"error":"invalid_grant"})"),
       {{"err", "invalid_grant"}}},
      {"500 with HTML", transfer(500, "<html>oops</html>"), {{"err", "HTTP 500"}}},
      {"403 with a numeric message",
       transfer(403, R"({"error":{"message":7}})"),
       {{"err", "HTTP 403"}}},
      {"401 with an empty message",
       transfer(401, R"({"error":{"message":""}})"),
       {{"err", "HTTP 401"}}},
      {"409 with an error object without message",
       transfer(409, R"({"error":{"code":409}})"),
       {{"err", "HTTP 409"}}},
      {"404 with a body that is an array",
       transfer(404, R"([{"error":"x"}])"),
       {{"err", "HTTP 404"}}},
      {"404 cut mid-body",
       transfer(404, R"({"error":{"message":"NOT_FOUND"}})", false),
       {{"err", "HTTP 404"}}},
      {"302 not followed", transfer(302, ""), {{"err", "HTTP 302"}}},
      {"503 empty", transfer(503, ""), {{"err", "HTTP 503"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(map_reply(c.reply)), c.expected) << c.what;
}

// Settings for the local server: plain http to loopback is allowed, with the given time limit,
// five seconds by default.
CloudSettings local(std::chrono::milliseconds limit = 5s) {
  CloudSettings s = configured_cloud_settings();
  s.allow_loopback_http = true;
  s.timeout = limit;
  return s;
}

// A GET with only a bearer header, no body and no unbuildable mark.
CloudRequest get(const std::string& url, std::string token = "tok") {
  return {"GET", url, {{"Authorization", "Bearer " + std::move(token)}}, std::nullopt, false};
}

// Clears the proxy variables for one test, restoring nothing: loopback tests run without them.
void no_proxies() {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY", "no_proxy",
                           "NO_PROXY", "HTTPS_PROXY"}) {
    // Both spellings are cleared where both are listed, so no proxy variable left by the host or
    // an earlier test routes the loopback requests.
    unsetenv(name);
  }
}

TEST(CloudSend, RealTransfers) {
  no_proxies();
  // Each path gives one way a transfer can end. Any other path, including /slow after its 1.5 s
  // sleep, gets an empty 500.
  LocalServer server([](const std::string& head) -> std::string {
    auto path = request_path(head);
    if (path == "/ok") return reply("200 OK", R"({"a":1})");
    if (path == "/cut") {
      // Content-Length promises 100 bytes but only 10 arrive before the connection closes, so the
      // body is cut after a whole JSON value; this maps to a null success, as in the table.
      return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"a\":1}   ";
    }
    if (path == "/cut-404") {
      return "HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"error\"";
    }
    // The head stops partway through a header line, so no complete head arrives.
    if (path == "/cut-head") return "HTTP/1.1 200 OK\r\nContent-Le";
    if (path == "/to-ok") return reply("302 Found", "", "Location: /ok\r\n");
    if (path == "/to-dead") {
      // The redirect points at port 1 on loopback, where nothing answers, so following it fails.
      return reply("302 Found", "", "Location: http://127.0.0.1:1/x\r\n");
    }
    // Redirects to itself every time, so the redirect limit runs out.
    if (path == "/loop") return reply("307 Temporary Redirect", "", "Location: /loop\r\n");
    if (path == "/interim") {
      // An interim 100 reply comes before the real 200, whose empty object is the expected value.
      return "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    }
    if (path == "/huge") return reply("200 OK", std::string(kMaxCloudReplyBytes + 1, ' '));
    if (path == "/slow") std::this_thread::sleep_for(1500ms);
    return reply("500 Internal Server Error", "");
  });
  struct Case {
    const char* path;
    json expected;
  } cases[] = {
      {"/ok", {{"ok", {{"a", 1}}}}},       {"/cut", {{"ok", nullptr}}},
      {"/cut-404", {{"err", "HTTP 404"}}}, {"/cut-head", {{"err", "offline"}}},
      {"/to-ok", {{"ok", {{"a", 1}}}}},    {"/to-dead", {{"err", "offline"}}},
      {"/loop", {{"err", "offline"}}},     {"/interim", {{"ok", json::object()}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(send_json(get(server.url(c.path)), local())), c.expected) << c.path;
  }

  // A stall past the limit: "offline" once the limit has run out, not before.
  auto start = std::chrono::steady_clock::now();
  // The 400 ms limit is far below the 1.5 s the server sleeps before answering /slow.
  EXPECT_EQ(outcome(send_json(get(server.url("/slow")), local(400ms))), failed("offline"));
  auto took = std::chrono::steady_clock::now() - start;
  // libcurl checks its limit against its own millisecond clock and may give up a fraction of a
  // millisecond early (seen: 399.8 ms).
  EXPECT_GE(took, 395ms);
  // The upper bound stays under the server's 1.5 s sleep, so a pass shows the limit ended the
  // wait, not the server's answer.
  EXPECT_LT(took, 1400ms);

  // Nothing listening: "offline" at once.
  EXPECT_EQ(outcome(send_json(get("http://127.0.0.1:1/x"), local())), failed("offline"));
  // Plain http is refused outside test settings, and to any host but 127.0.0.1.
  EXPECT_EQ(outcome(send_json(get(server.url("/ok")), configured_cloud_settings())),
            failed("offline"));
}

TEST(CloudSend, AHeaderValueThatCouldEndItsLineSendsNothing) {
  no_proxies();
  LocalServer server([](const std::string&) { return reply("200 OK", "{}"); });
  // The tokens hold CR LF, a lone LF and DEL. Each send, and the one marked unbuildable, ends
  // "offline", and the server records no request at all.
  for (const char* token : {"abc\r\nX-Injected: yes", "abc\n", "abc\x7f"}) {
    EXPECT_EQ(outcome(send_json(get(server.url("/ok"), token), local())), failed("offline"));
  }
  CloudRequest unbuildable = get(server.url("/ok"));
  unbuildable.unbuildable = true;
  EXPECT_EQ(outcome(send_json(unbuildable, local())), failed("offline"));
  EXPECT_TRUE(server.requests().empty());

  // The same request with a clean token goes out, with the headers asked for and no others of
  // ours: Accept */*, no user agent, no compression, no Expect.
  CloudRequest post{"POST",
                    server.url("/ok"),
                    {{"Content-Type", "application/json"}},
                    std::string(2000, ' ') + "{}",
                    false};
  EXPECT_EQ(outcome(send_json(post, local())), succeeded(json::object()));
  auto requests = server.requests();
  // Only this POST reached the server, so none of the refused sends before it left a trace.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("POST /ok HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Accept: */*\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].find("User-Agent"), std::string::npos);
  EXPECT_EQ(requests[0].find("Accept-Encoding"), std::string::npos);
  EXPECT_EQ(requests[0].find("Expect"), std::string::npos);
}

TEST(CloudSend, TheTokenFollowsARedirectOnlyToTheSameOrigin) {
  no_proxies();
  LocalServer elsewhere(
      [](const std::string&) { return reply("200 OK", R"({"at":"elsewhere"})"); });
  const auto target = elsewhere.url("/x");
  LocalServer origin([&target](const std::string& head) {
    // /here redirects within the origin with a 307, and /away sends a 302 to the other server.
    if (request_path(head) == "/away")
      return reply("302 Found", "", "Location: " + target + "\r\n");
    if (request_path(head) == "/here")
      return reply("307 Temporary Redirect", "", "Location: /x\r\n");
    return reply("200 OK", R"({"at":"origin"})");
  });
  EXPECT_EQ(outcome(send_json(get(origin.url("/here")), local())), succeeded({{"at", "origin"}}));
  EXPECT_EQ(outcome(send_json(get(origin.url("/away")), local())),
            succeeded({{"at", "elsewhere"}}));
  auto at_origin = origin.requests();
  // The origin saw /here, then /x after the redirect, then /away; the redirected request at index
  // 1 still carries the token.
  ASSERT_EQ(at_origin.size(), 3u);
  EXPECT_NE(at_origin[1].find("Authorization: Bearer tok\r\n"), std::string::npos);
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  // The other server's only request came through the cross-origin redirect, and it carries no
  // Authorization header.
  EXPECT_EQ(elsewhere.requests()[0].find("Authorization"), std::string::npos);
}

TEST(CloudSend, ProxiesComeFromTheEnvironment) {
  no_proxies();
  LocalServer proxy([](const std::string&) { return reply("200 OK", R"({"via":"proxy"})"); });
  LocalServer direct([](const std::string&) { return reply("200 OK", R"({"via":"direct"})"); });
  const auto url = direct.url("/v1/doc");

  // proxy.url("") is the proxy's base address. The request it receives names the full target URL
  // in its request line, as a proxy request does.
  setenv("http_proxy", proxy.url("").c_str(), 1);
  EXPECT_EQ(outcome(send_json(get(url), local())), succeeded({{"via", "proxy"}}));
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].rfind("GET " + url + " HTTP/1.1\r\n", 0), 0u);

  setenv("no_proxy", "127.0.0.1", 1);
  EXPECT_EQ(outcome(send_json(get(url), local())), succeeded({{"via", "direct"}}));
  no_proxies();

  // The upper-case ALL_PROXY alone also routes through the proxy.
  setenv("ALL_PROXY", proxy.url("").c_str(), 1);
  EXPECT_EQ(outcome(send_json(get(url), local())), succeeded({{"via", "proxy"}}));
  no_proxies();

  // A proxy that cannot be reached is no reply at all.
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  EXPECT_EQ(outcome(send_json(get(url), local())), failed("offline"));
  no_proxies();
}

}  // namespace
}  // namespace quorvane::sync

namespace quorvane::sync {
namespace {

// The answer `answer_cloud_call` gives for `prepare`, delivered through the main context.
json answer_of(
    const std::function<framework::Result<CloudRequest>(const CloudSettings&)>& prepare) {
  // Stays null until the responder runs, and the loop below waits on that.
  json answer;
  framework::Call call("fb_db", json::object(), false, "main", [&answer](bool ok, const json& v) {
    // A failure's value is its text, so it is read as a string.
    answer = ok ? succeeded(v) : failed(v.get<std::string>());
  });
  answer_cloud_call(call, prepare);
  // Runs pending main-context work without blocking, stopping once the answer arrives or after 100
  // rounds.
  for (int i = 0; i < 100 && answer.is_null(); ++i) g_main_context_iteration(nullptr, FALSE);
  return answer;
}

// When prepare throws, a std::exception's message follows "the cloud call failed: ", and anything
// else gives that text alone. A failure Result passes its own text through unchanged.
TEST(CloudCall, AnythingThrownIsAnsweredAsAText) {
  EXPECT_EQ(answer_of([](const CloudSettings&) -> framework::Result<CloudRequest> {
              throw std::runtime_error("boom");
            }),
            failed("the cloud call failed: boom"));
  EXPECT_EQ(answer_of([](const CloudSettings&) -> framework::Result<CloudRequest> { throw 5; }),
            failed("the cloud call failed"));
  EXPECT_EQ(answer_of([](const CloudSettings&) {
              return framework::Result<CloudRequest>::failure("bad path");
            }),
            failed("bad path"));
}

}  // namespace
}  // namespace quorvane::sync
