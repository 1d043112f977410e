/*
 * Drives the loopback sign-in listener over raw TCP and checks, request by request, which reply
 * the browser gets and how the listener's wait ends. Each test binds a fresh listener and runs it
 * on its own thread through start. It talks to the listener with the support header's exchange,
 * post and read_reply. The future in Running then yields the listener's Result, which describe
 * flattens into one comparable string. Cases that leave the listener waiting must send a last
 * hand-back so the future completes, and the tests expect the port to refuse connections once the
 * listener has ended.
 */
#include "src/sync/sign_in_listener.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>

#include "src/sync/sign_in.h"
#include "tests/host/sign_in_test_support.h"

namespace quorvane::sync {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)
using Outcome = framework::Result<std::string>;

// Every form below is built around this state, and a hand-back is accepted only when its state
// field matches these characters exactly. The wrong-state rows differ from it in one character's
// letter case, in letter case throughout, or by a missing last character.
constexpr const char* kState = "Zm9vYmFyYmF6cXV4cXV1dQ";  // 22 characters, as the host makes
// Copied once into a std::string so it compares directly with the text exchange returns.
const std::string kNotFound(kNotFoundReply);

// A listener on its own thread, as the sign-in runs it.
struct Running {
  // Read from the bound socket before the socket is moved into the ticket, so tests can connect
  // while the listener thread owns the socket.
  std::uint16_t port = 0;
  // Becomes ready only when loopback_sign_in_listener returns, so get() blocks until a hand-back
  // arrives or the wait deadline passes.
  std::future<Outcome> outcome;
};

// Binding happens on the calling thread, so the port is already listening when start returns and a
// client may connect at once, even before the async thread begins. EXPECT is used because gtest's
// ASSERT macros only work in functions returning void.
Running start(const ListenerTimings& timings = short_timings()) {
  auto bound = bind_sign_in_listener();
  EXPECT_TRUE(bound.ok());
  Running running{bound.value().port, {}};
  // std::launch::async forces a new thread; a deferred task would not run until get(), so nothing
  // would be accepting the test's connections.
  running.outcome = std::async(
      std::launch::async,
      [ticket = SignInTicket{std::move(bound.value().socket), kState}, timings]() mutable {
        return loopback_sign_in_listener(std::move(ticket), timings);
      });
  return running;
}

// For example, a token T gives "rt T" and a wait that ends with no hand-back gives "error
// cancelled".
std::string describe(Outcome& outcome) {
  return outcome.ok() ? "rt " + outcome.value() : "error " + outcome.error();
}

// form("&rt=T") gives "state=", then kState, then "&rt=T": the smallest body the listener accepts
// as a hand-back.
std::string form(const std::string& rest) { return std::string("state=") + kState + rest; }

// A request whose Content-Length line reads `length`, followed by `body`.
std::string with_length(const std::string& length, const std::string& body) {
  // Sends no Host or Content-Type header; the cases using it show that Content-Length alone is
  // enough for the body to be read.
  return "POST / HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n" + body;
}
// The length of the smallest hand-back, form("&rt=T").
const std::string kLength = std::to_string(form("&rt=T").size());

// Each case opens a new listener, sends its pieces and compares the full reply. Then it checks the
// expected ending or, when outcome is empty, shows the listener still waits and ends it with a
// second hand-back.
TEST(SignInListener, AnswersEachRequestAndEndsOnlyOnAHandBack) {
  const std::string signed_in = result_reply(true);
  const std::string unfinished = result_reply(false);
  // 16384 bytes, the cap an oversized Content-Length is expected to be cut to. Filling the body to
  // exactly that size leaves the trailing &rt=beyond outside what is read.
  const std::string pad(16'384, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string reply;    // what the browser gets
    std::string outcome;  // how the listener ends; empty: it waits on
  };
  // The rows cover non-POST requests, state matching (exact, and first state piece only), rt and
  // error handling, percent-decoding, bodies split across writes, and Content-Length parsing. For
  // example, rt=&error=user-cancelled ends with "error user-cancelled" because an empty rt counts
  // as no token. An error code that is empty or contains _ becomes cancelled. %FF is not valid
  // UTF-8 and becomes the replacement character U+FFFD, whose UTF-8 bytes are EF BF BD.
  const Case cases[] = {
      {"a GET (a site icon)", {"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, kNotFound},
      {"a wrong state", {post("state=Zm9vYmFyYmF6cXV4cXV1dq&rt=T")}, kNotFound},
      {"the state in another letter case", {post("state=ZM9VYMFYYMF6CXV4CXV1DQ&rt=T")}, kNotFound},
      {"the state cut short", {post("state=Zm9vYmFyYmF6cXV4cXV1d&rt=T")}, kNotFound},
      {"no state", {post("rt=T")}, kNotFound},
      {"the state without \"=\"",
       {post(std::string("state&state=") + kState + "&rt=T")},
       signed_in,
       "rt T"},
      {"the right state but neither rt nor error", {post(form("&other=1"))}, kNotFound},
      {"a second state piece does not count", {post("state=x&" + form("&rt=T"))}, kNotFound},
      {"the first state piece decides", {post(form("&state=x&rt=T"))}, signed_in, "rt T"},
      {"a token", {post(form("&rt=T0k-en_1"))}, signed_in, "rt T0k-en_1"},
      {"rt wins over error", {post(form("&error=access-denied&rt=T"))}, signed_in, "rt T"},
      {"a valid error code",
       {post(form("&error=popup-closed-by-user"))},
       unfinished,
       "error popup-closed-by-user"},
      {"an error code with \"_\"",
       {post(form("&error=access_denied"))},
       unfinished,
       "error cancelled"},
      {"an empty error code", {post(form("&error="))}, unfinished, "error cancelled"},
      {"an empty token did not finish", {post(form("&rt="))}, unfinished, "error cancelled"},
      {"an empty token with a code",
       {post(form("&rt=&error=user-cancelled"))},
       unfinished,
       "error user-cancelled"},
      {"decoding: + and %2F", {post(form("&rt=a+b%2Fc"))}, signed_in, "rt a b/c"},
      {"decoding: a cut and a bad escape stay", {post(form("&rt=%zz%4"))}, signed_in, "rt %zz%4"},
      {"decoding: invalid UTF-8",
       {post(form("&rt=a%FFb"))},
       signed_in,
       "rt a\xEF\xBF\xBD"
       "b"},
      {"head and body in pieces",
       {"POST / HT", "TP/1.1\r\nContent-Length: " + std::to_string(form("&rt=ABC").size()) + "\r\n",
        "\r", "\n" + form(""), "&rt=AB", "C"},
       signed_in,
       "rt ABC"},
      {"bytes after the announced body are ignored",
       {with_length(std::to_string(form("&rt=AB").size()), form("&rt=AB") + "CD&rt=x")},
       signed_in,
       "rt AB"},
      {"no Content-Length", {"POST / HTTP/1.1\r\n\r\n" + form("&rt=T")}, kNotFound},
      {"a Content-Length with one +",
       {with_length("+" + kLength, form("&rt=T"))},
       signed_in,
       "rt T"},
      {"Content-Length with spaces, any letter case",
       {"POST / HTTP/1.1\r\n  CONTENT-length \t:  " + kLength + "  \r\n\r\n" + form("&rt=T")},
       signed_in,
       "rt T"},
      {"a Content-Length in hex", {with_length("0x21", form("&rt=T"))}, kNotFound},
      {"a negative Content-Length", {with_length("-" + kLength, form("&rt=T"))}, kNotFound},
      {"a Content-Length with two +", {with_length("++" + kLength, form("&rt=T"))}, kNotFound},
      {"a Content-Length followed by letters",
       {with_length(kLength + "abc", form("&rt=T"))},
       kNotFound},
      {"Content-Length beyond 64 bits",
       {with_length("18446744073709551616", form("&rt=T"))},
       kNotFound},
      {"only the first Content-Length counts",
       {with_length("2\r\nContent-Length: " + kLength, form("&rt=T"))},
       kNotFound},
      {"an oversized Content-Length counts as 16384",
       {with_length("99999999",
                    form("&rt=T&p=") + pad.substr(form("&rt=T&p=").size()) + "&rt=beyond")},
       signed_in,
       "rt T"},
      {"more than 32767 bytes without a head", {std::string(40'000, 'P')}, kNotFound},
      {"a POST in lower case", {"post" + with_length(kLength, form("&rt=T")).substr(4)}, kNotFound},
  };
  // A fresh listener per case keeps a wait left over from one case from answering the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto running = start();
    // exchange reads until the listener closes, so this also shows that every reply, Not Found
    // included, ends the connection.
    EXPECT_EQ(exchange(running.port, c.pieces), c.reply);
    if (c.outcome.empty()) {
      // Still waiting: the next hand-back ends it.
      EXPECT_EQ(running.outcome.wait_for(50ms), std::future_status::timeout);
      // Reuses the same listener, which shows that a rejected request leaves it able to accept a
      // later hand-back.
      EXPECT_EQ(exchange(running.port, {post(form("&rt=next"))}), signed_in);
      auto outcome = running.outcome.get();
      EXPECT_EQ(describe(outcome), "rt next");
    } else {
      auto outcome = running.outcome.get();
      EXPECT_EQ(describe(outcome), c.outcome);
    }
    // Checked after get() has returned; a refused connect means the listening socket was closed
    // rather than left bound.
    EXPECT_TRUE(port_refuses(running.port));
  }
}

TEST(SignInListener, SilentAndVanishingClientsDoNotEndTheWait) {
  // A 5 s wait keeps the listener alive while the 300 ms receive timeouts of the silent clients
  // run out.
  auto running = start(short_timings(5s));
  // Connects and never sends: Not Found once the receive times out.
  auto silent = connect_to(running.port);
  // Announces 100 bytes and sends 10.
  auto short_body = connect_to(running.port);
  // Sends 10 bytes of a promised 100-byte body, so the listener can only answer once its receive
  // times out.
  send_text(short_body.get(), "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nstate=abcd");
  // Closes before its request is complete; resets before its request is complete (the reply
  // then goes to a reset peer: no SIGPIPE may end the program); resets before reading its reply.
  const std::pair<const char*, bool> vanishing[] = {
      {"POST / HTTP/1.1\r\nConte", false},
      {"POST / HTTP/1.1\r\nConte", true},
      {"GET / HTTP/1.1\r\n\r\n", true},
  };
  for (const auto& [request, reset] : vanishing) {
    auto client = connect_to(running.port);
    send_text(client.get(), request);
    // Each client is closed at the end of its iteration when its UniqueFd goes out of scope. With
    // SO_LINGER on and a zero time, that close sends a reset instead of an orderly end.
    linger abort{1, 0};
    if (reset) ::setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  // Both incomplete clients get Not Found once their receive times out, rather than holding the
  // listener indefinitely.
  EXPECT_EQ(read_reply(silent.get()), kNotFound);
  EXPECT_EQ(read_reply(short_body.get()), kNotFound);
  // A zero wait: after all five bad clients the listener must still be waiting.
  EXPECT_EQ(running.outcome.wait_for(0ms), std::future_status::timeout);
  EXPECT_EQ(exchange(running.port, {post(form("&rt=T"))}), result_reply(true));
  auto outcome = running.outcome.get();
  EXPECT_EQ(describe(outcome), "rt T");
}

TEST(SignInListener, ABrowserThatSentMoreThanWasReadGetsItsPageAndACleanEnd) {
  for (bool hand_back : {false, true}) {
    auto running = start();
    auto client = connect_to(running.port);
    // The listener reads what it needs and answers while the rest is still unread.
    std::string request =
        hand_back ? with_length(kLength, form("&rt=T")) : "GET / HTTP/1.1\r\n\r\n";
    // The 100000 extra bytes stay unread when the listener answers. On Linux, closing a socket
    // with unread received data sends a reset, so clean_end shows the listener ends this
    // connection in order all the same.
    send_text(client.get(), request + std::string(100'000, 'x'));
    // Gives the listener time to read, reply and close before the client starts reading.
    std::this_thread::sleep_for(100ms);
    bool clean_end = false;
    EXPECT_EQ(read_reply(client.get(), &clean_end), hand_back ? result_reply(true) : kNotFound);
    EXPECT_TRUE(clean_end) << hand_back;
    // A GET does not end the listener, so a hand-back is sent to let the future complete.
    if (!hand_back) {
      EXPECT_EQ(exchange(running.port, {post(form("&rt=T"))}), result_reply(true));
    }
    running.outcome.get();
  }
}

TEST(SignInListener, WithoutAHandBackEndsCancelledAndClosesThePort) {
  // No client connects at all, so the 300 ms wait runs out and the listener returns the cancelled
  // error.
  auto running = start(short_timings(300ms));
  auto outcome = running.outcome.get();
  EXPECT_EQ(describe(outcome), "error cancelled");
  EXPECT_TRUE(port_refuses(running.port));
}

TEST(SignInListener, AConnectionAcceptedBeforeTheDeadlineIsServedToItsEnd) {
  auto timings = short_timings(300ms);
  // A long receive timeout keeps the accepted connection open past the 300 ms wait deadline.
  timings.receive = 2s;
  auto running = start(timings);
  // The head goes at once and the body 800 ms later, after the deadline. The expected success
  // shows that a connection accepted in time is served to its end.
  auto reply = exchange(running.port, {with_length(kLength, ""), form("&rt=T")}, 800ms);
  EXPECT_EQ(reply, result_reply(true));
  auto outcome = running.outcome.get();
  EXPECT_EQ(describe(outcome), "rt T");
}

TEST(SignInListener, ListensOnTheLoopbackAddressOnly) {
  auto running = start();
  // Every 127/8 address reaches this machine's loopback; only 127.0.0.1 is bound.
  EXPECT_LT(connect_to(running.port, "127.0.0.2").get(), 0);
  EXPECT_EQ(exchange(running.port, {post(form("&rt=T"))}), result_reply(true));
  running.outcome.get();
}

TEST(SignInListener, AChildStartedMeanwhileHoldsNoSocketAndThePortCloses) {
  auto running = start(short_timings(5s));
  // A connection is being served (its head is incomplete) when the child starts.
  auto client = connect_to(running.port);
  // An unfinished head keeps the listener busy serving this connection while the child is spawned.
  send_text(client.get(), "POST / HTTP/1.1\r\n");
  std::this_thread::sleep_for(100ms);
  // The child is spawned from this process, which holds the listener's sockets. connect_to makes
  // the test's own client close-on-exec, so a count of 0 means the listener's sockets are not
  // inherited either.
  Child child;
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(child.running());
  EXPECT_EQ(child.sockets(), 0);
  send_text(client.get(), "Content-Length: " + kLength + "\r\n\r\n" + form("&rt=T"));
  EXPECT_EQ(read_reply(client.get()), result_reply(true));
  auto outcome = running.outcome.get();
  EXPECT_EQ(describe(outcome), "rt T");
  // The child still runs, yet the port refuses, so nothing in the child keeps the port bound.
  EXPECT_TRUE(child.running());
  EXPECT_TRUE(port_refuses(running.port));
}

TEST(SignInListener, TheResultPageIsByteForByte) {
  const std::string page_start =
      "<!doctype html><meta charset=utf-8><title>Quorvane</title><body style=\"font:16px "
      "system-ui;display:grid;place-items:center;height:90vh\"><p>";
  for (bool signed_in : {true, false}) {
    std::string page = page_start +
                       (signed_in ? "You're signed in. Go back to Quorvane."
                                  : "Sign-in didn't finish. Go back to Quorvane.") +
                       "</p>";
    // Content-Length is computed from the page so the header always matches the body's byte count.
    EXPECT_EQ(result_reply(signed_in),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  }
  EXPECT_EQ(kNotFound.size(), 45u);
}

TEST(FormParam, FindsAndDecodesOneField) {
  // Each row holds a body, a field name and the expected value; nullopt means the field is absent
  // or has no =. For example, in rt=%%41 the first % is not followed by two hex digits and stays,
  // then %41 decodes to A, giving %A.
  const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
      {"rt=a+b%2Fc", "rt", "a b/c"},   {"rt=%4", "rt", "%4"},    {"rt=x%", "rt", "x%"},
      {"rt=%zz%41%61", "rt", "%zzAa"}, {"rt=%%41", "rt", "%A"},  {"a=1&&rt=2", "rt", "2"},
      {"rt", "rt", std::nullopt},      {"rt=", "rt", ""},        {"srt=1&rt=2", "rt", "2"},
      {"rt%3D=1", "rt", std::nullopt},  // names are not decoded
      {"rt=1&rt=2", "rt", "1"},        {"", "rt", std::nullopt}, {"RT=1", "rt", std::nullopt},
  };
  for (const auto& [body, name, expected] : cases) {
    EXPECT_EQ(form_param(body, name), expected) << body;
  }
}

}  // namespace
}  // namespace quorvane::sync
