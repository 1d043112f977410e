// The hand-over a second launch sends to the running program over its local socket, and its
// reading. Pure: no sockets, no GLib, so every byte rule is tested on its own.
//
// Framing (both directions little-endian, chosen here; both ends are this same program):
//   request: tag (u32) | length (u32) | payload (length bytes)
//   answer:  u32 1, written once the request has been handled (whatever its tag)
// The hand-over's tag is 1542; its payload is the working directory, "|", the arguments (the
// program's own path first) joined by "|", then one zero byte, all UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::framework {

inline constexpr std::uint32_t kHandOverTag = 1542;
inline constexpr std::size_t kFrameHeaderSize = 8;
// The most a running program reads from one client; a longer frame drops the connection.
inline constexpr std::size_t kMaxHandOverPayload = 64 * 1024;
inline constexpr std::uint32_t kHandOverAnswer = 1;
inline constexpr std::size_t kHandOverAnswerSize = 4;

struct HandOver {
  std::string cwd;
  std::vector<std::string> args;
};

// The frame a second launch sends: tag 1542 and the payload with its final zero byte. A payload
// that would exceed kMaxHandOverPayload is cut (at a character boundary) so the running program
// still brings its window back; nothing there uses the arguments.
std::string encode_hand_over(std::string_view cwd, const std::vector<std::string>& args);
// Any frame, for tests and for the sender.
std::string encode_frame(std::uint32_t tag, std::string_view payload);
// The running program's answer to any complete request.
std::string encode_answer();

// Bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD (the Unicode Standard's
// recommended practice, chapter 3 "U+FFFD Substitution of Maximal Subparts").
std::string lossy_utf8(std::string_view bytes);

// Reads a hand-over payload: up to its first zero byte (all of it when there is none), as lossy
// UTF-8, split at every "|": the first piece is the working directory, the rest the arguments.
HandOver parse_hand_over_payload(std::string_view payload);

// Collects one request frame from a stream, however its bytes arrive.
class FrameReader {
 public:
  enum class State { kNeedMore, kComplete, kTooLarge };
  // Takes the bytes read; bytes past the frame are ignored (a client sends one frame).
  State feed(std::string_view bytes);
  State state() const { return state_; }
  std::uint32_t tag() const { return tag_; }
  const std::string& payload() const { return payload_; }

 private:
  State state_ = State::kNeedMore;
  std::string header_;
  std::uint32_t tag_ = 0;
  std::uint32_t length_ = 0;
  std::string payload_;
};

// What the running program does with a complete frame: the hand-over for tag 1542, nothing for
// any other tag (answered and ignored).
std::optional<HandOver> read_request(std::uint32_t tag, std::string_view payload);

}  // namespace quorvane::framework
