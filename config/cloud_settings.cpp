/*
 * Fills the cloud settings from the build's project constants and checks them, returning the first
 * reason they cannot be used. The checks run in a fixed order: project id, API key length and
 * characters, each service origin, then the timeout, so only the earliest failing check is
 * reported.
 */
#include "config/cloud_settings.h"

#include "config/cloud_project.h"
#include "src/http/transfer.h"

namespace quorvane {

namespace {

bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::optional<std::string> check_origin(const char* what, const std::string& origin,
                                        bool allow_loopback_http) {
  if (origin.empty() || origin.back() == '/') {
    return std::string(what) + " must be an origin without a trailing /";
  }
  if (http::check_url(origin, allow_loopback_http) != http::UrlCheck::kAllowed) {
    return std::string(what) + " is not an address the cloud calls may use: " + origin;
  }
  return std::nullopt;
}

}  // namespace

CloudSettings configured_cloud_settings() {
  CloudSettings settings;
  settings.project_id = cloud_project::kProjectId;
  settings.documents_url = cloud_project::kDocumentsUrl;
  settings.token_url = cloud_project::kTokenUrl;
  settings.identity_url = cloud_project::kIdentityUrl;
  settings.hosting_domain = cloud_project::kHostingDomain;
  settings.sign_in_origin = "https://" + settings.project_id + "." + settings.hosting_domain;
  settings.api_key = cloud_project::kApiKey;
  return settings;
}

std::optional<std::string> check_cloud_settings(const CloudSettings& settings) {
  if (settings.project_id.empty()) return "the cloud project id is empty";
  for (char c : settings.project_id) {
    // Stricter than the key's alphabet: no upper case and no "_".
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return "the cloud project id may hold only a-z, 0-9 and -";
    }
  }
  if (settings.api_key.size() != 39) return "the cloud API key must be 39 characters long";
  for (char c : settings.api_key) {
    if (!is_key_char(c)) return "the cloud API key may hold only letters, digits, - and _";
  }
  // Pointers into settings avoid copying the four addresses; the array order is the order they are
  // checked in.
  const std::pair<const char*, const std::string*> origins[] = {
      {"the document service", &settings.documents_url},
      {"the token service", &settings.token_url},
      {"the identity service", &settings.identity_url},
      {"the sign-in page", &settings.sign_in_origin},
  };
  for (const auto& [what, origin] : origins) {
    if (auto refused = check_origin(what, *origin, settings.allow_loopback_http)) return refused;
  }
  if (settings.timeout.count() <= 0) return "the cloud call limit must be positive";
  return std::nullopt;
}

}  // namespace quorvane
