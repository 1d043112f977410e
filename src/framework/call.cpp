/*
 * Carries one page call from its arrival to its single answer. A Call owns the name, the
 * arguments, whether they came as raw bytes, the calling window's label and the responder. The
 * typed getters all go through lookup and report failures in one shared wording. resolve, reject
 * and the destructor all end in answer, which an atomic flag lets run only once. answer hands the
 * responder and the value to deliver on the main thread, either directly or through an idle
 * source.
 */
#include "src/framework/call.h"

#include <glib.h>

namespace quorvane::framework {

namespace {

// Describes a value for mismatch messages: 3 gives "integer `3`" and "hi" gives "string "hi""
// (dump keeps the quotes). Objects and any other type fall through to "map".
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

struct Delivery {
  std::shared_ptr<Call::Responder> responder;
  bool ok;
  nlohmann::json value;
};

// Takes ownership of the Delivery, so the Delivery and its responder are freed after the single
// call; G_SOURCE_REMOVE keeps an idle source from repeating.
gboolean deliver(gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  (*delivery->responder)(delivery->ok, delivery->value);
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string type_mismatch(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

Call::Call(std::string name, nlohmann::json args, bool bytes_payload, std::string window_label,
           Responder responder)
    : name_(std::move(name)),
      args_(std::move(args)),
      bytes_payload_(bytes_payload),
      window_label_(std::move(window_label)),
      responder_(std::make_shared<Responder>(std::move(responder))) {}

Call::~Call() {
  // A call that was never answered is rejected when it is destroyed, so the page still gets an
  // answer when a handler drops the call or throws.
  if (!answered_.load()) answer(false, "the call was dropped without an answer");
}

std::string Call::arg_error(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + name_ +
         "`: " + std::string(reason);
}

Result<const nlohmann::json*> Call::lookup(std::string_view key, bool required) const {
  // A bytes payload has no named keys, so every keyed lookup fails for it.
  if (bytes_payload_) {
    return Result<const nlohmann::json*>::failure(
        arg_error(key, "command " + name_ + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload"));
  }
  const nlohmann::json* found = nullptr;
  if (args_.is_object()) {
    auto it = args_.find(key);
    // A key set to null counts as absent: required getters fail with "missing key", and optional
    // ones yield nothing. Args that are not an object never hold a key.
    if (it != args_.end() && !it->is_null()) found = &*it;
  }
  if (!found && required) {
    return Result<const nlohmann::json*>::failure(
        arg_error(key, "command " + name_ + " missing required key " + std::string(key)));
  }
  return found;
}

Result<std::string> Call::text_arg(std::string_view key) const {
  auto found = lookup(key, true);
  if (!found.ok()) return Result<std::string>::failure(found.error());
  if (!found.value()->is_string()) {
    // For example, {"path": 3} gives: invalid args `path` for command `x`: invalid type: integer
    // `3`, expected a string.
    return Result<std::string>::failure(arg_error(key, type_mismatch(*found.value(), "a string")));
  }
  return found.value()->get<std::string>();
}

Result<std::optional<std::string>> Call::optional_text_arg(std::string_view key) const {
  using R = Result<std::optional<std::string>>;
  auto found = lookup(key, false);
  if (!found.ok()) return R::failure(found.error());
  if (!found.value()) return std::optional<std::string>{};
  if (!found.value()->is_string()) {
    return R::failure(arg_error(key, type_mismatch(*found.value(), "a string")));
  }
  return std::optional<std::string>(found.value()->get<std::string>());
}

Result<nlohmann::json> Call::json_arg(std::string_view key) const {
  auto found = lookup(key, true);
  if (!found.ok()) return Result<nlohmann::json>::failure(found.error());
  return *found.value();
}

Result<std::optional<nlohmann::json>> Call::optional_json_arg(std::string_view key) const {
  using R = Result<std::optional<nlohmann::json>>;
  auto found = lookup(key, false);
  if (!found.ok()) return R::failure(found.error());
  if (!found.value()) return std::optional<nlohmann::json>{};
  return std::optional<nlohmann::json>(*found.value());
}

Result<bool> Call::bool_arg(std::string_view key) const {
  auto found = lookup(key, true);
  if (!found.ok()) return Result<bool>::failure(found.error());
  if (!found.value()->is_boolean()) {
    return Result<bool>::failure(arg_error(key, type_mismatch(*found.value(), "a boolean")));
  }
  return found.value()->get<bool>();
}

Result<double> Call::number_arg(std::string_view key) const {
  auto found = lookup(key, true);
  if (!found.ok()) return Result<double>::failure(found.error());
  if (!found.value()->is_number()) {
    return Result<double>::failure(arg_error(key, type_mismatch(*found.value(), "a number")));
  }
  // Integers and floats both pass here and are converted to double.
  return found.value()->get<double>();
}

void Call::resolve(nlohmann::json value) { answer(true, std::move(value)); }

void Call::reject(std::string text) { answer(false, std::move(text)); }

void Call::answer(bool ok, nlohmann::json value) {
  // exchange sets the flag and returns its old value in one step, so of two racing answers only
  // the first goes through.
  if (answered_.exchange(true)) return;
  // The responder goes with the answer, so what it holds of the web view is let go where the
  // answer is delivered, not on whichever thread drops this call later.
  auto* delivery = new Delivery{std::move(responder_), ok, std::move(value)};
  // The web view is touched only on the main thread: at once on the thread that runs the main
  // loop, otherwise queued for it. (g_main_context_invoke would run it on the calling thread
  // whenever the context is free, as it is once the loop has ended.)
  if (g_main_context_is_owner(g_main_context_default())) {
    deliver(delivery);
  } else {
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, delivery, nullptr);
  }
}

}  // namespace quorvane::framework
