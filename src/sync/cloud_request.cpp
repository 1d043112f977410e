/*
 * Builds the requests for the two cloud commands from the page's arguments and the cloud settings,
 * sending nothing. fb_db_request screens the document path, query and method with
 * only_allowed_chars before assembling the document URL, the bearer header and an optional JSON
 * body. fb_auth_request picks the token or lookup endpoint and encodes its body with form_encode
 * or as JSON. attach sets a body and its Content-Type together, so a request never carries one
 * without the other.
 */
#include "src/sync/cloud_request.h"

#include <array>

#include "src/http/transfer.h"

namespace quorvane::sync {

namespace {

using R = framework::Result<CloudRequest>;

// Fixed ASCII ranges, so no locale can widen what counts as a letter or digit.
bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Compact JSON; a text holding invalid UTF-8 (which the bridge's reader never produces) is
// written with replacement characters rather than failing the call.
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void attach(CloudRequest& request, std::string body, const char* content_type) {
  request.body = std::move(body);
  request.headers.emplace_back("Content-Type", content_type);
}

}  // namespace

bool only_allowed_chars(std::string_view text, std::string_view allowed) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (is_alnum(byte)) continue;
    // Non-ASCII bytes are refused before the lookup; e.g. "users/é" fails on the first byte of é,
    // while "users/a_b-1" passes with "/_-".
    if (byte >= 0x80 || allowed.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (is_alnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      // E.g. "a b/" gives "a+b%2F": '/' is 0x2F, so its high nibble 2 and low nibble F pick "2"
      // and "F" from kHex.
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

framework::Result<CloudRequest> fb_db_request(const FbDbArgs& args, const CloudSettings& settings) {
  static constexpr std::array<std::string_view, 4> kPrefixes = {"users/", "usernames/", "profiles/",
                                                                "avatars/"};
  const std::string& path = args.path;
  bool under_prefix = false;
  // Every prefix ends in a slash, so a bare "users" or "users_x" matches none of them.
  for (auto prefix : kPrefixes) under_prefix = under_prefix || path.starts_with(prefix);
  if (!under_prefix || path.find("..") != std::string::npos || !only_allowed_chars(path, "/_-")) {
    return R::failure("bad path");
  }
  const std::string query = args.query.value_or("");
  if (!only_allowed_chars(query, "=&_-.+/%")) return R::failure("bad query");

  CloudRequest request;
  // DELETE is refused everywhere but under usernames/, so "users/abc" with DELETE ends as "bad
  // method".
  if (args.method == "GET" || args.method == "PATCH" ||
      (args.method == "DELETE" && path.starts_with("usernames/"))) {
    request.method = args.method;
  } else {
    return R::failure("bad method");
  }
  request.url = settings.documents_url + "/v1/projects/" + settings.project_id +
                "/databases/(default)/documents/" + path;
  if (!query.empty()) request.url += "?" + query;
  // A token that cannot be a header value leaves the request unbuildable: nothing is sent.
  request.headers.emplace_back("Authorization", "Bearer " + args.token);
  // An absent or JSON-null body adds neither a body nor a Content-Type header.
  if (args.body && !args.body->is_null())
    attach(request, json_text(*args.body), "application/json");
  request.unbuildable = !http::is_header_safe(args.token);
  return request;
}

framework::Result<CloudRequest> fb_auth_request(const FbAuthArgs& args,
                                                const CloudSettings& settings) {
  CloudRequest request;
  request.method = "POST";
  if (args.action == "refresh") {
    request.url = settings.token_url + "/v1/token?key=" + settings.api_key;
    std::string token;
    // A body that is not an object, or a missing or non-string refresh_token, leaves the token
    // empty and still sends "grant_type=refresh_token&refresh_token=".
    if (args.body.is_object()) {
      auto member = args.body.find("refresh_token");
      if (member != args.body.end() && member->is_string()) token = member->get<std::string>();
    }
    attach(request, "grant_type=refresh_token&refresh_token=" + form_encode(token),
           "application/x-www-form-urlencoded");
  } else if (args.action == "lookup") {
    request.url = settings.identity_url + "/v1/accounts:lookup?key=" + settings.api_key;
    attach(request, json_text(args.body), "application/json");
  } else {
    return R::failure("unknown action");
  }
  return request;
}

}  // namespace quorvane::sync
