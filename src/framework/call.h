// One call from the page over the command bridge. It is answered exactly once: resolve() or
// reject() may be called from any thread (the answer is delivered on the main thread), later
// answers are ignored, and a call dropped unanswered is rejected so the page never waits forever.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane::framework {

// A value or the text of an error.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  static Result failure(std::string text) { return Result(Error{std::move(text)}); }
  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  struct Error {
    std::string text;
  };
  explicit Result(Error error) : state_(std::move(error)) {}
  std::variant<T, Error> state_;
};

class Call {
 public:
  // Delivers the answer to the page; always run on the main thread, at most once.
  using Responder = std::function<void(bool ok, const nlohmann::json& value)>;

  Call(std::string name, nlohmann::json args, bool bytes_payload, std::string window_label,
       Responder responder);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const std::string& name() const { return name_; }
  const nlohmann::json& args() const { return args_; }
  bool bytes_payload() const { return bytes_payload_; }
  const std::string& window_label() const { return window_label_; }

  // Named arguments, with the bridge's argument errors for `command`:
  // "invalid args `{key}` for command `{command}`: {reason}".
  Result<std::string> text_arg(std::string_view key) const;
  Result<std::optional<std::string>> optional_text_arg(std::string_view key) const;
  Result<nlohmann::json> json_arg(std::string_view key) const;
  Result<std::optional<nlohmann::json>> optional_json_arg(std::string_view key) const;
  Result<bool> bool_arg(std::string_view key) const;
  Result<double> number_arg(std::string_view key) const;

  void resolve(nlohmann::json value);
  void reject(std::string text);
  bool answered() const { return answered_.load(); }

 private:
  void answer(bool ok, nlohmann::json value);
  std::string arg_error(std::string_view key, std::string_view reason) const;
  Result<const nlohmann::json*> lookup(std::string_view key, bool required) const;

  std::string name_;
  nlohmann::json args_;
  bool bytes_payload_;
  std::string window_label_;
  std::shared_ptr<Responder> responder_;
  std::atomic<bool> answered_{false};
};

using CallPtr = std::unique_ptr<Call>;

// A call carried through a C callback's data pointer: hold_call() makes the pointer, and the
// callback that goes on with the call takes it back, once, with take_call().
inline void* hold_call(CallPtr call) {
  return std::make_unique<CallPtr>(std::move(call)).release();
}
inline CallPtr take_call(void* held) {
  std::unique_ptr<CallPtr> call(static_cast<CallPtr*>(held));
  return std::move(*call);
}

// The JSON reader's description of a value that is not of the expected kind, e.g.
// "invalid type: integer `5`, expected a string".
std::string type_mismatch(const nlohmann::json& value, std::string_view expected);

}  // namespace quorvane::framework
