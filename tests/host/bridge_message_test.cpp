/*
 * Checks read_bridge_message, which turns text posted from the page into a name, its arguments and
 * a bytes mark, or refuses it. Well-formed messages, malformed ones and ones nested past
 * kMaxBridgeDepth are each tried.
 */
#include "src/framework/bridge_message.h"

#include <gtest/gtest.h>

namespace quorvane::framework {
namespace {

using nlohmann::json;

TEST(ReadBridgeMessage, TakesNameArgumentsAndTheBytesMark) {
  struct Case {
    const char* text;
    const char* name;
    json args;
    bool bytes;
  };
  // A missing args reads as an empty object and a missing bytes as false, while an explicit null
  // args stays null. The name may be empty, and args may be any JSON value, an array included.
  const Case cases[] = {
      {R"({"name":"keep_seal","args":{"key":"AAAA"}})", "keep_seal", {{"key", "AAAA"}}, false},
      {R"({"name":"app|version"})", "app|version", json::object(), false},
      {R"({"name":"clip_write","bytes":true})", "clip_write", json::object(), true},
      {R"({"name":"clip_write","bytes":false,"args":null})", "clip_write", nullptr, false},
      {R"({"name":"","args":[1,2]})", "", json::array({1, 2}), false},
  };
  for (const auto& c : cases) {
    auto message = read_bridge_message(c.text);
    ASSERT_TRUE(message) << c.text;
    EXPECT_EQ(message->name, c.name) << c.text;
    EXPECT_EQ(message->args, c.args) << c.text;
    EXPECT_EQ(message->bytes, c.bytes) << c.text;
  }
}

// Whatever a script in the page posts is refused as malformed, never thrown out of the reader.
TEST(ReadBridgeMessage, RefusesWhatIsNotAMessage) {
  for (const char* text : {
           "",
           "not json",
           "[]",
           "\"app|version\"",
           "{}",
           R"({"name":5})",
           R"({"name":null})",
           R"({"name":"app|version"} trailing)",
           R"({"name":"app|version","bytes":"yes"})",
           R"({"name":"app|version","bytes":1})",
           R"({"name":"app|version","bytes":null})",
           R"({"name":"app|version","bytes":{}})",
       }) {
    EXPECT_FALSE(read_bridge_message(text)) << text;
  }
}

// Builds a message whose args is `levels` empty arrays nested one in another; for example, levels
// 2 gives {"name":"fb_auth","args":[[]]}.
std::string nested_args(int levels) {
  return R"({"name":"fb_auth","args":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

// The message object is the first level and `args` the second.
TEST(ReadBridgeMessage, RefusesValuesNestedDeeperThanTheLimit) {
  const int deepest_args = kMaxBridgeDepth - 1;
  auto at_limit = read_bridge_message(nested_args(deepest_args));
  ASSERT_TRUE(at_limit);
  EXPECT_TRUE(at_limit->args.is_array());
  for (int levels : {deepest_args + 1, 100000}) {
    EXPECT_FALSE(read_bridge_message(nested_args(levels))) << levels;
  }
  std::string objects = "{}";
  // Wraps "{}" in objects keyed "a" until it is kMaxBridgeDepth levels deep, so as args it reaches
  // one level past the limit and must be refused.
  for (int level = 2; level <= kMaxBridgeDepth; ++level) objects = R"({"a":)" + objects + "}";
  EXPECT_FALSE(read_bridge_message(R"({"name":"x","args":)" + objects + "}"));
}

}  // namespace
}  // namespace quorvane::framework
