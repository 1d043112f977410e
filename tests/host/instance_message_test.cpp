#include "src/framework/instance_message.h"

#include <gtest/gtest.h>

namespace quorvane::framework {
namespace {

using namespace std::string_literals;

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(ParseHandOverPayload, ReadsUpToTheZeroByteAndSplitsAtEveryBar) {
  struct Case {
    std::string payload;
    std::string cwd;
    std::vector<std::string> args;
  } cases[] = {
      {"/home/ana|/usr/bin/quorvane|--flag\0"s, "/home/ana", {"/usr/bin/quorvane", "--flag"}},
      {"/home/ana|/usr/bin/quorvane\0"s, "/home/ana", {"/usr/bin/quorvane"}},
      // Only the first zero byte counts; what follows it is not read.
      {"/a|b\0|c\0"s, "/a", {"b"}},
      // Without a zero byte, the whole payload.
      {"/a|b"s, "/a", {"b"}},
      // A "|" inside the working directory or an argument makes more pieces.
      {"/we|ird|prog|a|b\0"s, "/we", {"ird", "prog", "a", "b"}},
      {"\0"s, "", {}},
      {""s, "", {}},
      {"||\0"s, "", {"", ""}},
      // Invalid UTF-8 is replaced, never passed on.
      {"/a\xFF|b\xC3\0"s, "/a" + kFFFD, {"b" + kFFFD}},
      {"/caf\xC3\xA9|\xF0\x9F\x94\x91\0"s, "/caf\xC3\xA9", {"\xF0\x9F\x94\x91"}},
  };
  for (const auto& c : cases) {
    auto hand_over = parse_hand_over_payload(c.payload);
    EXPECT_EQ(hand_over.cwd, c.cwd) << c.payload;
    EXPECT_EQ(hand_over.args, c.args) << c.payload;
  }
}

TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},             // U+1F600, four bytes
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},             // U+10FFFF, the last code point
      {"\xE2\x82", kFFFD},                                  // cut short at the end: one replacement
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong "/"
      {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // overlong in three bytes
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // a surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // past U+10FFFF
      {"\xFF", kFFFD},
      // The Unicode Standard's own example (chapter 3, "U+FFFD Substitution of Maximal Subparts").
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFFFD + kFFFD + kFFFD + "b" + kFFFD + "c" + kFFFD + kFFFD + "d"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text);
}

TEST(ReadRequest, OnlyTheHandOverTagIsRead) {
  const std::string payload = "/home|quorvane\0"s;
  ASSERT_TRUE(read_request(kHandOverTag, payload).has_value());
  EXPECT_EQ(read_request(kHandOverTag, payload)->cwd, "/home");
  for (std::uint32_t tag : {0u, 1u, 1541u, 1543u, 0x06060000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(read_request(tag, payload).has_value()) << tag;
  }
}

TEST(EncodeHandOver, FramesTagLengthAndPayloadWithItsZeroByte) {
  const auto frame = encode_hand_over("/home/ana", {"/usr/bin/quorvane", "a|b"});
  const std::string payload = "/home/ana|/usr/bin/quorvane|a|b\0"s;
  EXPECT_EQ(frame,
            "\x06\x06\x00\x00"s + static_cast<char>(payload.size()) + "\x00\x00\x00"s + payload);
  EXPECT_EQ(encode_answer(), "\x01\x00\x00\x00"s);
}

TEST(EncodeHandOver, CutsAnOversizedPayloadAtACharacterBoundary) {
  // Two-byte characters across the limit: the cut must not leave half of one.
  const std::string long_arg(kMaxHandOverPayload, 'x');
  std::string accented;
  for (std::size_t i = 0; i < kMaxHandOverPayload; ++i) accented += "\xC3\xA9";
  // Both parities of the cut: it falls on a lead byte or inside a character.
  for (const auto& arg : {long_arg, "/" + accented, "//" + accented}) {
    const auto frame = encode_hand_over("/", {arg});
    FrameReader reader;
    ASSERT_EQ(reader.feed(frame), FrameReader::State::kComplete);
    EXPECT_LE(reader.payload().size(), kMaxHandOverPayload);
    EXPECT_EQ(reader.payload().back(), '\0');
    EXPECT_EQ(lossy_utf8(reader.payload()), reader.payload());
  }
}

TEST(FrameReader, CollectsAFrameHoweverItsBytesArrive) {
  const auto frame = encode_hand_over("/cwd", {"quorvane", "--x"});
  for (std::size_t step : {1u, 3u, 7u, 8u, 9u, 4096u}) {
    FrameReader reader;
    FrameReader::State state = FrameReader::State::kNeedMore;
    for (std::size_t at = 0; at < frame.size(); at += step) {
      ASSERT_EQ(state, FrameReader::State::kNeedMore) << step;
      state = reader.feed(std::string_view(frame).substr(at, step));
    }
    ASSERT_EQ(state, FrameReader::State::kComplete) << step;
    EXPECT_EQ(reader.tag(), kHandOverTag);
    EXPECT_EQ(reader.payload(), "/cwd|quorvane|--x\0"s);
  }
}

TEST(FrameReader, RefusesALengthOverTheBoundBeforeReadingIt) {
  FrameReader at_bound;
  const std::string full(kMaxHandOverPayload, 'a');
  EXPECT_EQ(at_bound.feed(encode_frame(7, full)), FrameReader::State::kComplete);
  EXPECT_EQ(at_bound.tag(), 7u);

  FrameReader over;
  auto header = encode_frame(kHandOverTag, "").substr(0, 4) + "\x01\x00\x01\x00"s;  // 65537
  EXPECT_EQ(over.feed(header), FrameReader::State::kTooLarge);
  EXPECT_EQ(over.feed("more"), FrameReader::State::kTooLarge);
  EXPECT_TRUE(over.payload().empty());

  FrameReader huge;
  EXPECT_EQ(huge.feed("\x06\x06\x00\x00\xFF\xFF\xFF\xFF"s), FrameReader::State::kTooLarge);
}

TEST(FrameReader, IgnoresBytesPastTheFrame) {
  FrameReader reader;
  EXPECT_EQ(reader.feed(encode_frame(kHandOverTag, "ab") + "trailing"),
            FrameReader::State::kComplete);
  EXPECT_EQ(reader.payload(), "ab");
  EXPECT_EQ(reader.feed("more"), FrameReader::State::kComplete);
  EXPECT_EQ(reader.payload(), "ab");
}

}  // namespace
}  // namespace quorvane::framework
