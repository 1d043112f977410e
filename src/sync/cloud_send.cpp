/*
 * Carries a prepared CloudRequest to the wire and back. answer_cloud_call reads the settings, lets
 * the caller's prepare step build the request and hands it to send_json. send_json checks the
 * headers and URL before http::perform, and map_reply turns the transfer's outcome into the
 * command's result. parse_body and error_text only read a reply body: the first for the success
 * value, the second for the failure text.
 */
#include "src/sync/cloud_send.h"

#include <exception>

#include "src/framework/bridge_message.h"
#include "src/sync/settings.h"

namespace quorvane::sync {

namespace {

// The body as JSON; null when it is empty, not JSON, or nested deeper than the bridge carries.
nlohmann::json parse_body(const std::vector<std::uint8_t>& body) {
  bool too_deep = false;
  auto value = nlohmann::json::parse(
      body.begin(), body.end(),
      [&too_deep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // Once a value reaches the depth limit the flag stays set, so every later event is refused
        // too.
        if (depth >= framework::kMaxBridgeDepth) too_deep = true;
        return !too_deep;
      },
      false);
  // With exceptions off, an empty or malformed body comes back discarded rather than throwing, and
  // both end as null.
  if (too_deep || value.is_discarded()) return nullptr;
  return value;
}

std::string error_text(const nlohmann::json& value, long status) {
  if (value.is_object()) {
    auto error = value.find("error");
    if (error != value.end()) {
      // An empty text would reach the page as a failure without words.
      if (error->is_object()) {
        auto message = error->find("message");
        if (message != error->end() && message->is_string() &&
            !message->get_ref<const std::string&>().empty()) {
          return message->get<std::string>();
        }
      }
      if (error->is_string() && !error->get_ref<const std::string&>().empty()) {
        return error->get<std::string>();
      }
    }
  }
  // E.g. {"error":{"message":""}} with status 403 passes neither check and yields "HTTP 403".
  return "HTTP " + std::to_string(status);
}

}  // namespace

CloudReply map_reply(const http::Reply& reply) {
  const bool broken = !reply.ok || reply.too_large;
  // These checks come before the status, so a redirect head is "offline" whatever its code.
  if (!reply.head_complete || reply.redirecting || reply.too_many_redirects) {
    return CloudReply::failure("offline");
  }
  // A broken 2xx reply still succeeds, with null as its value.
  nlohmann::json value = broken ? nlohmann::json(nullptr) : parse_body(reply.body);
  if (reply.status >= 200 && reply.status <= 299) return value;
  return CloudReply::failure(error_text(value, reply.status));
}

CloudReply send_json(const CloudRequest& request, const CloudSettings& settings) {
  if (request.unbuildable) return CloudReply::failure("offline");
  http::Request wire;
  wire.method = request.method;
  wire.url = request.url;
  for (const auto& [name, value] : request.headers) {
    // One unsafe header stops the whole request before any client is made.
    if (!http::is_header_safe(name) || !http::is_header_safe(value)) {
      return CloudReply::failure("offline");
    }
    wire.headers.push_back(name + ": " + value);
  }
  wire.body = request.body;
  wire.timeout = settings.timeout;
  wire.max_bytes = kMaxCloudReplyBytes;
  wire.allow_loopback_http = settings.allow_loopback_http;
  wire.follow_redirects = true;
  // A refused URL is reported as "offline", the same as a missing reply.
  if (http::check_url(wire.url, settings.allow_loopback_http) != http::UrlCheck::kAllowed) {
    return CloudReply::failure("offline");
  }
  auto done = http::perform(wire);
  if (!done.ok()) return CloudReply::failure(done.error());  // no client could be made
  return map_reply(done.value());
}

void answer_cloud_call(
    framework::Call& call,
    const std::function<framework::Result<CloudRequest>(const CloudSettings&)>& prepare) {
  try {
    auto settings = cloud_settings();
    if (!settings.ok()) return call.reject(settings.error());
    auto request = prepare(settings.value());
    if (!request.ok()) return call.reject(request.error());
    auto reply = send_json(request.value(), settings.value());
    if (!reply.ok()) return call.reject(reply.error());
    call.resolve(std::move(reply.value()));
  } catch (const std::exception& error) {
    call.reject(std::string("the cloud call failed: ") + error.what());
  } catch (...) {
    call.reject("the cloud call failed");
  }
}

}  // namespace quorvane::sync
