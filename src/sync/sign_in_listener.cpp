#include "src/sync/sign_in_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "src/framework/instance_message.h"
#include "src/framework/posix_file.h"
#include "src/sync/cloud_request.h"

namespace quorvane::sync {

namespace {

using Clock = std::chrono::steady_clock;
using R = framework::Result<std::string>;

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::size_t kReceiveChunk = 4096;
constexpr std::size_t kMaxDrain = 64 * 1024;

// The raw request holds the refresh token: its bytes are wiped when it goes.
class WipedBuffer {
 public:
  ~WipedBuffer() { sodium_memzero(text_.data(), text_.size()); }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool equals_ascii_lowercase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Digits only, at most one leading "+", no overflow of 64 bits: otherwise nothing.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int millis(std::chrono::milliseconds duration) {
  return static_cast<int>(std::max<std::int64_t>(0, duration.count()));
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the browser went away: its page is lost, the result stands
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Answers and lets the connection go: the write side is shut first, then what the browser
// still sends is read for a short while, so the close sends a clean end rather than a reset
// (a close with unread bytes makes the kernel reset the connection).
void answer_and_close(UniqueFd connection, std::string_view reply,
                      std::chrono::milliseconds drain) {
  send_all(connection.get(), reply);
  ::shutdown(connection.get(), SHUT_WR);
  auto until = Clock::now() + drain;
  std::array<char, kReceiveChunk> scrap{};
  std::size_t drained = 0;
  while (drained < kMaxDrain) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd entry{connection.get(), POLLIN, 0};
    int ready = ::poll(&entry, 1, millis(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    auto got = ::recv(connection.get(), scrap.data(), scrap.size(), MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    drained += static_cast<std::size_t>(got);
  }
}

// Reads one request from a blocking connection: its body, or an empty text when no complete
// POST arrived (a failed or timed-out receive, an early close, too many bytes).
std::string read_request_body(int fd) {
  WipedBuffer buffer;
  std::array<char, kReceiveChunk> chunk{};
  for (;;) {
    auto got = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      sodium_memzero(chunk.data(), chunk.size());
      return {};
    }
    buffer.text().append(chunk.data(), static_cast<std::size_t>(got));
    sodium_memzero(chunk.data(), chunk.size());
    if (auto body = request_body(buffer.text())) return std::move(*body);
    if (buffer.text().size() > kMaxRequestBuffer) return {};
  }
}

// A failure of accept() that belongs to one connection, not to the listener: Linux reports a
// connection's pending network error from accept(), and such errors are to be retried
// (accept(2), "Error handling").
bool is_connection_error(int code) {
  switch (code) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

struct Outcome {
  bool done = false;
  R result = R::failure("cancelled");
};

// Reads and answers one connection.
Outcome serve(UniqueFd connection, const std::string& expected_state,
              const ListenerTimings& timings) {
  // accept4 gives a blocking socket (Linux does not pass O_NONBLOCK on); a receive waits at
  // most `timings.receive`. Failing to set the timeout is not fatal.
  timeval timeout{};
  timeout.tv_sec = timings.receive.count() / 1000;
  timeout.tv_usec = static_cast<suseconds_t>(timings.receive.count() % 1000 * 1000);
  ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

  WipedBuffer body;
  body.text() = read_request_body(connection.get());
  auto state = form_param(body.text(), "state");
  auto rt = form_param(body.text(), "rt");
  auto error = form_param(body.text(), "error");
  if (!state || !same_secret_text(*state, expected_state) || (!rt && !error)) {
    answer_and_close(std::move(connection), kNotFoundReply, timings.drain);
    return {};
  }
  Outcome outcome{true};
  // An empty token signs no one in: it ends the attempt as one that did not finish.
  if (rt && !rt->empty()) {
    outcome.result = R(std::move(*rt));
  } else if (error && !error->empty() && only_allowed_chars(*error, "-")) {
    // A code of ASCII letters, digits and "-"; anything else reads as "cancelled".
    outcome.result = R::failure(*error);
  }
  answer_and_close(std::move(connection), result_reply(outcome.result.ok()), timings.drain);
  if (rt) sodium_memzero(rt->data(), rt->size());
  return outcome;
}

}  // namespace

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool same_secret_text(std::string_view a, std::string_view b) {
  // The lengths are no secret (a state is always 22 characters); the bytes are compared in
  // constant time over the whole length.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::size_t announced_body_length(std::string_view head) {
  while (!head.empty()) {
    auto end = head.find('\n');
    auto line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!equals_ascii_lowercase(trim(line.substr(0, colon)), "content-length")) continue;
    auto value = parse_unsigned(trim(line.substr(colon + 1)));
    if (!value) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(*value, kMaxBodyLength));
  }
  return 0;
}

std::optional<std::string> request_body(std::string_view bytes) {
  auto end = bytes.find(kHeadEnd);
  if (end == std::string_view::npos) return std::nullopt;
  auto head = framework::lossy_utf8(bytes.substr(0, end));
  if (!head.starts_with("POST ")) return std::string();
  auto length = announced_body_length(head);
  auto start = end + kHeadEnd.size();
  if (bytes.size() - start < length) return std::nullopt;
  return framework::lossy_utf8(bytes.substr(start, length));
}

std::optional<std::string> form_param(std::string_view body, std::string_view name) {
  std::optional<std::string_view> raw;
  for (;;) {
    auto end = body.find('&');
    auto piece = body.substr(0, end);
    if (piece.size() > name.size() && piece.starts_with(name) && piece[name.size()] == '=') {
      raw = piece.substr(name.size() + 1);
      break;
    }
    if (end == std::string_view::npos) return std::nullopt;
    body.remove_prefix(end + 1);
  }
  std::string bytes;
  for (std::size_t i = 0; i < raw->size(); ++i) {
    char c = (*raw)[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < raw->size() && hex_value((*raw)[i + 1]) >= 0 &&
               hex_value((*raw)[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value((*raw)[i + 1]) * 16 + hex_value((*raw)[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  auto text = framework::lossy_utf8(bytes);
  sodium_memzero(bytes.data(), bytes.size());
  return text;
}

std::string result_reply(bool signed_in) {
  std::string page =
      "<!doctype html><meta charset=utf-8><title>Quorvane</title><body style=\"font:16px "
      "system-ui;display:grid;place-items:center;height:90vh\"><p>";
  page += signed_in ? "You're signed in. Go back to Quorvane."
                    : "Sign-in didn't finish. Go back to Quorvane.";
  page += "</p>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

framework::Result<std::string> loopback_sign_in_listener(SignInTicket ticket,
                                                         const ListenerTimings& timings) {
  const int listener = ticket.socket.get();
  int flags = ::fcntl(listener, F_GETFL);
  if (flags < 0 || ::fcntl(listener, F_SETFL, flags | O_NONBLOCK) < 0) {
    return R::failure(framework::os_error_text(errno));
  }
  const auto deadline = Clock::now() + timings.wait;
  for (;;) {
    UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.get() < 0) {
      int code = errno;
      if (code != EAGAIN && code != EWOULDBLOCK && !is_connection_error(code)) {
        return R::failure(framework::os_error_text(code));
      }
      if (code == EAGAIN || code == EWOULDBLOCK) {
        // The deadline is looked at only when nothing is pending: a connection in hand is
        // always served to its end.
        if (Clock::now() > deadline) return R::failure("cancelled");
        // Waits for the next connection, waking at least every `poll`.
        pollfd entry{listener, POLLIN, 0};
        ::poll(&entry, 1, millis(timings.poll));
      }
      continue;
    }
    auto outcome = serve(std::move(connection), ticket.state, timings);
    if (outcome.done) return std::move(outcome.result);
  }
}

}  // namespace quorvane::sync
