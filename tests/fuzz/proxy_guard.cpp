// The document proxy's guard: the page names a method, a document path, a query, a token and a
// body (here one per line). A request it lets through stays under the allowed collections of
// the configured project, with nothing in its URL that could climb out of them or start
// another part of the URL, and a token that could end its header line leaves it unbuildable.
#include "src/framework/instance_message.h"
#include "src/http/transfer.h"
#include "src/sync/cloud_request.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvane;

namespace {

bool only(std::string_view text, std::string_view allowed) {
  for (char c : text) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum && allowed.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::fields(fuzz::as_text(data, size), '\n', 5);
  parts.resize(5);
  sync::FbDbArgs args;
  args.method = parts[0];
  args.path = framework::lossy_utf8(parts[1]);
  if (parts[2] != "-") args.query = framework::lossy_utf8(parts[2]);
  args.token = framework::lossy_utf8(parts[3]);
  auto body = nlohmann::json::parse(parts[4], nullptr, false);
  if (!body.is_discarded()) args.body = body;

  CloudSettings settings = configured_cloud_settings();
  auto request = sync::fb_db_request(args, settings);
  if (request.ok()) {
    const auto& r = request.value();
    const std::string base = settings.documents_url + "/v1/projects/" + settings.project_id +
                             "/databases/(default)/documents/";
    fuzz::require(r.url.starts_with(base), "a request outside the project's documents");
    auto rest = std::string_view(r.url).substr(base.size());
    auto path = rest.substr(0, rest.find('?'));
    fuzz::require(path.starts_with("users/") || path.starts_with("usernames/") ||
                      path.starts_with("profiles/") || path.starts_with("avatars/"),
                  "a request outside the allowed collections");
    fuzz::require(path.find("..") == std::string_view::npos && only(path, "/_-"),
                  "a path that could climb or break out");
    if (rest.size() > path.size())
      fuzz::require(only(rest.substr(path.size() + 1), "=&_-.+/%"), "a query that breaks out");
    fuzz::require(r.method == "GET" || r.method == "PATCH" ||
                      (r.method == "DELETE" && path.starts_with("usernames/")),
                  "a method the guard should refuse");
    if (!http::is_header_safe(args.token))
      fuzz::require(r.unbuildable, "an unsafe token goes on the wire");
  } else {
    const auto& e = request.error();
    fuzz::require(e == "bad path" || e == "bad query" || e == "bad method", "an unknown refusal");
  }

  sync::FbAuthArgs auth{parts[0], body.is_discarded() ? nlohmann::json(parts[4]) : body};
  auto identity = sync::fb_auth_request(auth, settings);
  if (!identity.ok()) fuzz::require(identity.error() == "unknown action", "an unknown refusal");
  return 0;
}
