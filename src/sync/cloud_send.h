// Sends one prepared cloud request and turns what came back into the command's answer: the
// reply body as JSON for a 2xx status, else the service's error message or "HTTP {status}", and
// "offline" whenever no reply came at all.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>

#include "config/cloud_settings.h"
#include "src/framework/call.h"
#include "src/http/transfer.h"
#include "src/sync/cloud_request.h"

namespace quorvane::sync {

using CloudReply = framework::Result<nlohmann::json>;

// Reply bodies beyond this count as unreadable; the services' documents are at most 1 MiB.
inline constexpr std::size_t kMaxCloudReplyBytes = 16 * 1024 * 1024;

// The answer for what the transfer brought:
// - no final response head arrived, or the last one was a redirect being followed: "offline";
// - a head arrived but the body broke off, ran past the limit or the cap: the body is null;
// - 2xx: Ok(the body as JSON, null when it is not JSON or nests deeper than the bridge allows);
// - else the body's error.message when it is a text, else its error when that is a text,
//   else "HTTP {status}".
CloudReply map_reply(const http::Reply& reply);

// Sends `request` on a client of its own (a new handle, the settings' total limit covering the
// body, redirects followed up to ten, proxies from the environment) and maps the reply. An
// unbuildable request, or a header value that could end its line, is "offline" and nothing is
// sent.
CloudReply send_json(const CloudRequest& request, const CloudSettings& settings);

// Runs one cloud command: the settings (sync/settings.h), then `prepare` (whose refusal ends the
// call with nothing sent), then send_json, and answers `call` with the outcome. Nothing thrown on
// the way ends the program: it is answered as "the cloud call failed: {what}".
void answer_cloud_call(
    framework::Call& call,
    const std::function<framework::Result<CloudRequest>(const CloudSettings&)>& prepare);

}  // namespace quorvane::sync
