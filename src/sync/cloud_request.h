// The requests of the cloud commands, prepared without sending anything: the document proxy's
// guard (fb_db) and the identity calls (fb_auth), with their URLs, headers and bodies. What the
// guard refuses never reaches the network.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/cloud_settings.h"
#include "src/framework/call.h"
#include "src/sync/commands.h"

namespace quorvane::sync {

// One prepared request. A request whose parts cannot go on the wire as they are (a header value
// holding a line break, say) carries `unbuildable` instead and is never sent.
struct CloudRequest {
  std::string method;  // GET, POST, PATCH or DELETE
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::optional<std::string> body;
  bool unbuildable = false;
};

// True when every character of `text` is an ASCII letter, an ASCII digit or one of `allowed`
// (ASCII). Bytes of non-ASCII characters are never in `allowed`, so they always fail.
bool only_allowed_chars(std::string_view text, std::string_view allowed);

// application/x-www-form-urlencoded: letters, digits and "*-._" as they are, a space as "+",
// every other byte as "%XX" in upper-case hex. (libcurl's escape differs on "~", "*" and space.)
std::string form_encode(std::string_view text);

// fb_db's request, or its refusal: "bad path", "bad query" or "bad method", checked in that order.
framework::Result<CloudRequest> fb_db_request(const FbDbArgs& args, const CloudSettings& settings);

// fb_auth's request for "refresh" or "lookup", or "unknown action".
framework::Result<CloudRequest> fb_auth_request(const FbAuthArgs& args,
                                                const CloudSettings& settings);

}  // namespace quorvane::sync
