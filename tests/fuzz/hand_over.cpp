// The second launch's message as the running program reads it off its socket: a frame
// collected however its bytes arrive (the first byte says where the stream is cut), never more
// than the limit kept, and a hand-over's texts always valid UTF-8.
#include "src/framework/instance_message.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;
using framework::FrameReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = data[0] % 16 + 1;
  auto stream = fuzz::as_text(data + 1, size - 1);

  FrameReader whole;
  whole.feed(stream);
  FrameReader pieces;
  for (std::size_t at = 0; at < stream.size(); at += step) pieces.feed(stream.substr(at, step));
  fuzz::require(whole.state() == pieces.state(), "the frame's state depends on how it arrived");

  if (pieces.state() == FrameReader::State::kComplete) {
    fuzz::require(pieces.payload() == whole.payload() && pieces.tag() == whole.tag(),
                  "the frame depends on how it arrived");
    fuzz::require(pieces.payload().size() <= framework::kMaxHandOverPayload,
                  "a payload past the limit was kept");
    auto hand_over = framework::read_request(pieces.tag(), pieces.payload());
    fuzz::require(hand_over.has_value() == (pieces.tag() == framework::kHandOverTag),
                  "a hand-over read for another tag, or none for its own");
    if (hand_over) {
      fuzz::require(fuzz::valid_utf8(hand_over->cwd), "the working directory is not UTF-8");
      for (const auto& arg : hand_over->args)
        fuzz::require(fuzz::valid_utf8(arg), "an argument is not UTF-8");
    }
  }

  // What a second launch sends always fits and reads back as a hand-over.
  auto parts = fuzz::fields(stream, '\n', 64);
  std::vector<std::string> args(parts.begin() + 1, parts.end());
  auto frame = framework::encode_hand_over(parts[0], args);
  FrameReader sent;
  fuzz::require(sent.feed(frame) == FrameReader::State::kComplete, "a sent hand-over is refused");
  fuzz::require(framework::read_request(sent.tag(), sent.payload()).has_value(),
                "a sent hand-over is not read as one");
  return 0;
}
