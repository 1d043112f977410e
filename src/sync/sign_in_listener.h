// The waiting half of the browser sign-in: a one-shot HTTP endpoint on 127.0.0.1 that takes the
// hosted sign-in page's hand-back. It serves connections one at a time, lets through only a
// POST whose URL-encoded form echoes this sign-in's `state` and carries `rt` or `error`,
// answers the browser with a small page and returns the posted refresh token or an error text.
// Everything else gets an empty "Not Found" and the listener waits on, for 600 seconds in all.
//
// Linux details that matter: the sockets are close-on-exec (a browser started meanwhile never
// holds the port), every send is MSG_NOSIGNAL (a browser that goes away never raises SIGPIPE),
// and each connection is shut for writing and drained before it is closed (so the browser gets
// a clean end, not "connection reset", even when it sent more than was read).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/framework/call.h"

namespace quorvane::sync {

// An owned file descriptor, closed when its owner goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// What the sign-in hands its listener: the bound, listening socket (the listener closes it when
// it ends, whatever the result) and the expected `state`.
struct SignInTicket {
  UniqueFd socket;
  std::string state;
};

// The listener's waits. The defaults are the product's; tests shorten them.
struct ListenerTimings {
  std::chrono::milliseconds wait{600'000};   // for a hand-back, in all
  std::chrono::milliseconds poll{100};       // between looks at the listening socket
  std::chrono::milliseconds receive{5'000};  // for each receive on a connection
  std::chrono::milliseconds drain{1'000};    // for the browser's unread bytes after answering
};

inline constexpr std::size_t kMaxBodyLength = 16'384;
inline constexpr std::size_t kMaxRequestBuffer = 32'767;

// Blocks until a hand-back arrives or the wait runs out: the posted `rt` (empty is not taken
// as a finished sign-in, see the .cpp), or an error text ("cancelled", the posted code, or the
// system's description of a socket failure).
framework::Result<std::string> loopback_sign_in_listener(SignInTicket ticket,
                                                         const ListenerTimings& timings = {});

// The decoded value of the URL-encoded form field `name` ("+" a space, "%XX" a byte, any other
// "%" kept), read as lossy UTF-8; absent when no piece of the body is `name=`.
std::optional<std::string> form_param(std::string_view body, std::string_view name);

// The body length a request head announces: its first "content-length" line (any letter case,
// white space trimmed), read strictly as digits with at most one leading "+"; anything else,
// or no such line, is 0; more than kMaxBodyLength is kMaxBodyLength.
std::size_t announced_body_length(std::string_view head);

// The body of the one request in `bytes` once its head and announced body are all there; an
// empty text for a request that is not a POST; nothing while more bytes are needed.
std::optional<std::string> request_body(std::string_view bytes);

// The whole reply the browser gets after a hand-back, and the empty one for everything else.
std::string result_reply(bool signed_in);
inline constexpr std::string_view kNotFoundReply =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";

// Equal texts, compared in time that does not depend on where they differ.
bool same_secret_text(std::string_view a, std::string_view b);

}  // namespace quorvane::sync
