/*
 * Checks the host's command table from outside: find_command's exact name lookup,
 * dispatch_command's refusal of unknown names, its argument errors and its handling of optional
 * arguments. The Dispatcher helper owns one App and sends each command through dispatch_command as
 * a framework::Call. The call's callback records the answer in state shared under a mutex. The
 * helper then pumps the GLib main context until an answer arrives or ten seconds pass. The
 * expected error texts are built by three small helpers so that each case compares the
 * dispatcher's message word for word.
 */
#include "src/commands.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane {
namespace {

using nlohmann::json;

// Every near miss must give nullopt: one byte changed, other case, a prefix or a suffix, a space,
// or a trailing zero byte.
TEST(FindCommand, MatchesTheNineNamesExactly) {
  // The two explicit-length string_views keep their zero byte. They check that the whole view is
  // compared, so "keep_seal" followed by a zero byte does not match kKeepSeal.
  const std::pair<std::string_view, std::optional<Command>> cases[] = {
      {"fb_db", Command::kFbDb},
      {"fb_auth", Command::kFbAuth},
      {"keep_seal", Command::kKeepSeal},
      {"keep_open", Command::kKeepOpen},
      {"clip_write", Command::kClipWrite},
      {"sign_in_web", Command::kSignInWeb},
      {"update_check", Command::kUpdateCheck},
      {"update_install", Command::kUpdateInstall},
      {"storage_room", Command::kStorageRoom},
      {"storage_roomy", std::nullopt},
      // Nine bytes, one off from keep_seal / keep_open.
      {"keep_sead", std::nullopt},
      {"keep_opem", std::nullopt},
      {"keep-seal", std::nullopt},
      {"jeep_open", std::nullopt},
      // Case matters.
      {"CLIP_WRITE", std::nullopt},
      {"Clip_write", std::nullopt},
      {"FB_DB", std::nullopt},
      // Lengths no command has, and names cut short or run on.
      {"", std::nullopt},
      {"fb_d", std::nullopt},
      {"fb_dbx", std::nullopt},
      {"fb_auth_", std::nullopt},
      {"update_check_", std::nullopt},
      {"update_install_", std::nullopt},
      {"clip_write ", std::nullopt},
      {" clip_write", std::nullopt},
      {std::string_view("keep_seal\0", 10), std::nullopt},
      {std::string_view("fb_d\0", 5), std::nullopt},
  };
  // The failing name is streamed into the message so that the row that broke can be seen.
  for (const auto& [name, expected] : cases) EXPECT_EQ(find_command(name), expected) << name;
}

// One delivered answer: the ok flag and the JSON value the callback received. The default is a
// failure with a null value.
struct Answer {
  bool ok = false;
  json value;
};

// Dispatches one call and waits for its answer (a task answers from its worker thread).
class Dispatcher {
 public:
  // One App serves every call made through this dispatcher, built from a default AppConfig with
  // the remaining four arguments empty or null.
  Dispatcher() : app_(AppConfig{}, {}, {}, nullptr, nullptr) {}

  // Returns nullopt when dispatch_command does not take the name. Otherwise it returns the first
  // answer, or {false, "no answer"} if none came before the deadline. bytes marks the call as
  // carrying a bytes payload instead of JSON arguments.
  std::optional<Answer> call(std::string name, json args, bool bytes = false) {
    // Shared ownership lets the callback capture the state by value, so an answer that arrives
    // after this method has given up still writes into live memory.
    auto state = std::make_shared<Shared>();
    auto call = std::make_unique<framework::Call>(std::move(name), std::move(args), bytes, "main",
                                                  [state](bool ok, const json& value) {
                                                    std::lock_guard lock(state->mutex);
                                                    state->answers.push_back({ok, value});
                                                    state->changed.notify_all();
                                                  });
    // dispatch_command takes the unique_ptr by reference: false means the name is not a command
    // here, and the call stays with the caller.
    if (!dispatch_command(app_, call)) return std::nullopt;
    EXPECT_EQ(call, nullptr);  // the dispatcher took the call over
    std::unique_lock lock(state->mutex);
    // The deadline turns a command that never answers into a test failure rather than a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state->answers.empty() && std::chrono::steady_clock::now() < deadline) {
      // The lock is dropped while the main context runs, so a callback delivered on this thread
      // can take the mutex without deadlocking.
      lock.unlock();
      g_main_context_iteration(nullptr, FALSE);  // answers are delivered through the main context
      lock.lock();
      // The 5 ms wait wakes early on notify_all from a worker thread but still returns often
      // enough to keep pumping the main context.
      state->changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    // Exactly one answer is expected; two would mean the callback fired twice before the wait
    // ended.
    EXPECT_EQ(state->answers.size(), 1u);
    if (state->answers.empty()) return Answer{false, "no answer"};
    return state->answers.front();
  }

 private:
  // State that the callback and the waiting thread share: answers is only touched under mutex, and
  // changed is notified after each push.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> answers;
  };
  framework::App app_;
};

// Each of these names makes dispatch_command return false, so call gives nullopt: one character
// too many, a changed case, an unknown name and the empty name.
TEST(DispatchCommand, LeavesUnknownNamesToTheBridge) {
  Dispatcher dispatcher;
  for (const char* name : {"keep_sealx", "Keep_seal", "no_such_command", ""}) {
    EXPECT_FALSE(dispatcher.call(name, json::object())) << name;
  }
}

// For example, missing("fb_db", "method") gives "invalid args `method` for command `fb_db`:
// command fb_db missing required key method".
std::string missing(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}

// A key that is present with the wrong type: reason is the parser's own text, such as "invalid
// type: integer `5`, expected a string".
std::string mistyped(const std::string& command, const std::string& key,
                     const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// The message for a string-keyed argument when the call carried raw bytes. It names the first key
// in table order.
std::string bytes_payload(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command +
         " expected a value for key " + key + " but the IPC call used a bytes payload";
}

// Arguments are taken in the command table's order; the first failure is the answer and the
// command's body does not run (none of these reaches the keyring, the clipboard or a network).
TEST(DispatchCommand, ArgumentErrorsWordForWord) {
  // base holds fb_db's three required keys, so a case can make just one optional key wrong through
  // with.
  const json base = {{"method", "GET"}, {"path", "users/u"}, {"token", "t"}};
  // Takes object by value and returns the changed copy, so base itself stays as written.
  auto with = [](json object, const char* key, json value) {
    object[key] = std::move(value);
    return object;
  };
  // Some rows cover less obvious rules. A null counts as missing. With bytes set, an empty object
  // fails on the command's first key. Extra keys don't stand in for a required one. Values that
  // parse but are rejected, such as "AAA" as a key, answer "bad key" instead of an argument error.
  struct Case {
    const char* name;
    json args;
    bool bytes;
    std::string expected;
  } cases[] = {
      {"keep_seal", json::object(), false, missing("keep_seal", "key")},
      {"keep_seal", {{"key", nullptr}}, false, missing("keep_seal", "key")},
      {"keep_seal",
       {{"key", 5}},
       false,
       mistyped("keep_seal", "key", "invalid type: integer `5`, expected a string")},
      {"keep_seal", json::object(), true, bytes_payload("keep_seal", "key")},
      {"keep_seal", {{"sealed", "AAAA"}}, false, missing("keep_seal", "key")},
      {"keep_seal", {{"key", "AAA"}}, false, "bad key"},
      {"keep_seal", {{"key", "AAAA AAA="}}, false, "bad key"},
      {"keep_open", json::object(), false, missing("keep_open", "sealed")},
      {"keep_open",
       {{"sealed", json::array()}},
       false,
       mistyped("keep_open", "sealed", "invalid type: sequence, expected a string")},
      {"keep_open", json::object(), true, bytes_payload("keep_open", "sealed")},
      {"keep_open", {{"sealed", "AQ="}}, false, "bad sealed key"},
      {"keep_open", {{"sealed", "AR=="}}, false, "bad sealed key"},
      {"clip_write", json::object(), false, missing("clip_write", "text")},
      {"clip_write",
       {{"text", true}},
       false,
       mistyped("clip_write", "text", "invalid type: boolean `true`, expected a string")},
      {"clip_write", json::object(), true, bytes_payload("clip_write", "text")},
      {"fb_db", json::object(), false, missing("fb_db", "method")},
      {"fb_db", {{"path", 1}, {"token", 2}}, false, missing("fb_db", "method")},
      {"fb_db",
       {{"method", 1.5}},
       false,
       mistyped("fb_db", "method", "invalid type: floating point `1.5`, expected a string")},
      {"fb_db", {{"method", "GET"}}, false, missing("fb_db", "path")},
      {"fb_db", {{"method", "GET"}, {"path", "p"}}, false, missing("fb_db", "token")},
      {"fb_db", with(base, "query", 7), false,
       mistyped("fb_db", "query", "invalid type: integer `7`, expected a string")},
      {"fb_db", json::object(), true, bytes_payload("fb_db", "method")},
      {"fb_auth", json::object(), false, missing("fb_auth", "action")},
      {"fb_auth", {{"body", json::object()}}, false, missing("fb_auth", "action")},
      {"fb_auth", {{"action", "lookup"}}, false, missing("fb_auth", "body")},
      {"fb_auth", {{"action", "lookup"}, {"body", nullptr}}, false, missing("fb_auth", "body")},
      {"fb_auth",
       {{"action", {{"x", 1}}}},
       false,
       mistyped("fb_auth", "action", "invalid type: map, expected a string")},
      {"sign_in_web", json::object(), false, missing("sign_in_web", "provider")},
      {"sign_in_web",
       {{"provider", false}},
       false,
       mistyped("sign_in_web", "provider", "invalid type: boolean `false`, expected a string")},
      {"sign_in_web", json::object(), true, bytes_payload("sign_in_web", "provider")},
  };
  // One dispatcher and App serve every case in turn; each call waits for its own answer before the
  // next starts.
  Dispatcher dispatcher;
  for (const auto& c : cases) {
    auto answer = dispatcher.call(c.name, c.args, c.bytes);
    // ASSERT stops the loop if a known command is ever treated as unknown, since answer would then
    // be empty.
    ASSERT_TRUE(answer) << c.name;
    EXPECT_FALSE(answer->ok) << c.name << " " << c.args.dump();
    // The value is compared with a std::string, so the answer must be a JSON string with exactly
    // that text.
    EXPECT_EQ(answer->value, c.expected) << c.name << " " << c.args.dump();
  }
}

// Optional arguments: absent and null mean the same; the call gets past its arguments (to the
// proxy's own refusal of a method no cloud call has, so nothing goes out).
TEST(DispatchCommand, OptionalArgumentsAbsentOrNull) {
  Dispatcher dispatcher;
  // "NOPE" gets through argument parsing but is refused as "bad method". Each variant therefore
  // ends at the same answer without any request going out.
  const json base = {{"method", "NOPE"}, {"path", "users/u"}, {"token", "t"}};
  json nulls = base;
  nulls["body"] = nullptr;
  nulls["query"] = nullptr;
  json given = base;
  given["body"] = {{"fields", json::object()}};
  given["query"] = "pageSize=10";
  // The answer with both optional keys absent is the reference: null values and real values must
  // give the same ok flag and text.
  auto absent = dispatcher.call("fb_db", base);
  for (const auto& args : {nulls, given}) {
    auto answer = dispatcher.call("fb_db", args);
    // Both answers must exist before they are dereferenced below.
    ASSERT_TRUE(answer && absent);
    EXPECT_EQ(answer->ok, absent->ok);
    EXPECT_EQ(answer->value, absent->value);
    EXPECT_EQ(answer->value, "bad method");
  }
}

}  // namespace
}  // namespace quorvane
