/*
 * Builds and reads the frames a second launch sends to the running program. encode_hand_over joins
 * the working directory and arguments with "|", trims them to fit kMaxHandOverPayload, and wraps
 * them in a tag-and-length header through encode_frame. On the receiving side, FrameReader gathers
 * one frame however the stream delivers it. read_request then passes only hand-over tags to
 * parse_hand_over_payload, which splits the text after lossy_utf8 has replaced malformed bytes.
 * put_u32 and get_u32 share the little-endian byte order.
 */
#include "src/framework/instance_message.h"

#include <algorithm>

namespace quorvane::framework {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Least significant byte first, so 1542 is written as 06 06 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads the first four bytes of `bytes` in put_u32's order; the caller must supply at least four.
std::uint32_t get_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// Length of the well-formed sequence that starts `bytes` (1 to 4), or 0 with `valid_prefix` set
// to how many of its bytes form the start of a well-formed sequence (Unicode table 3-7).
std::size_t sequence_length(std::string_view bytes, std::size_t& valid_prefix) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  valid_prefix = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead == 0xE0)
    length = 3, low = 0xA0;
  else if (lead == 0xED)
    length = 3, high = 0x9F;  // no surrogates
  else if (lead >= 0xE1 && lead <= 0xEF)
    length = 3;
  else if (lead == 0xF0)
    length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3)
    length = 4;
  else if (lead == 0xF4)
    length = 4, high = 0x8F;  // nothing past U+10FFFF
  else
    return 0;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
  // Only the second byte has a narrowed range. For E0 80, 0x80 is below A0, so 0 returns with
  // valid_prefix 1 and each byte gets its own U+FFFD. For E2 82 at the end of input, two good
  // bytes are counted before the input runs out, so both share one U+FFFD.
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return 0;
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    valid_prefix = i + 1;
  }
  return length;
}

}  // namespace

std::string encode_frame(std::uint32_t tag, std::string_view payload) {
  std::string frame;
  frame.reserve(kFrameHeaderSize + payload.size());
  put_u32(frame, tag);
  put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  return frame;
}

std::string encode_answer() {
  std::string answer;
  put_u32(answer, kHandOverAnswer);
  return answer;
}

std::string encode_hand_over(std::string_view cwd, const std::vector<std::string>& args) {
  std::string text(cwd);
  for (const auto& arg : args) text.append("|").append(arg);
  // With the zero byte the payload is at most 65536 bytes, which FrameReader still accepts because
  // it rejects only longer lengths.
  const std::size_t limit = kMaxHandOverPayload - 1;  // room for the zero byte
  if (text.size() > limit) {
    std::size_t cut = limit;
    // Back to the start of a character, so the cut adds no broken sequence of its own.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  text.push_back('\0');
  return encode_frame(kHandOverTag, text);
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t valid_prefix = 0;
    // A zero length always leaves valid_prefix at least 1, so each pass consumes input.
    if (std::size_t length = sequence_length(bytes, valid_prefix)) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    } else {
      out.append(kReplacement);
      bytes.remove_prefix(valid_prefix);
    }
  }
  return out;
}

HandOver parse_hand_over_payload(std::string_view payload) {
  // find gives npos when there is no zero byte, and min then keeps the whole payload.
  payload = payload.substr(0, std::min(payload.find('\0'), payload.size()));
  const std::string text = lossy_utf8(payload);
  HandOver hand_over;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // There is always at least one piece, so front() is safe: "" gives an empty cwd and no
  // arguments, and "/w|a|b" gives cwd "/w" with arguments a and b.
  for (;;) {
    const std::size_t bar = text.find('|', start);
    pieces.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  hand_over.cwd = std::move(pieces.front());
  hand_over.args.assign(std::make_move_iterator(pieces.begin() + 1),
                        std::make_move_iterator(pieces.end()));
  return hand_over;
}

FrameReader::State FrameReader::feed(std::string_view bytes) {
  // A complete or oversized reader ignores further bytes.
  if (state_ != State::kNeedMore) return state_;
  if (header_.size() < kFrameHeaderSize) {
    const std::size_t take = std::min(kFrameHeaderSize - header_.size(), bytes.size());
    header_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    // The header may arrive over several calls; nothing is decoded until all eight bytes are in.
    if (header_.size() < kFrameHeaderSize) return state_;
    tag_ = get_u32(header_);
    length_ = get_u32(std::string_view(header_).substr(4));
    if (length_ > kMaxHandOverPayload) return state_ = State::kTooLarge;
    payload_.reserve(length_);
  }
  // Takes only what the frame still lacks, and a zero length completes as soon as the header does.
  payload_.append(bytes.substr(0, length_ - payload_.size()));
  if (payload_.size() == length_) state_ = State::kComplete;
  return state_;
}

std::optional<HandOver> read_request(std::uint32_t tag, std::string_view payload) {
  if (tag != kHandOverTag) return std::nullopt;
  return parse_hand_over_payload(payload);
}

}  // namespace quorvane::framework
