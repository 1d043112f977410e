// The cloud project's section of the configuration: where the document, token and identity
// services are, the hosted sign-in page, and the project's web API key. The values are the
// build's (config/cloud_project.cmake); src/sync/settings.h adds the test builds' overrides.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quorvane {

struct CloudSettings {
  std::string project_id;
  std::string documents_url;  // origins, without a trailing "/"
  std::string token_url;
  std::string identity_url;
  std::string hosting_domain;
  // The hosted sign-in page's origin: "https://" + project id + "." + hosting domain.
  std::string sign_in_origin;
  std::string api_key;  // 39 characters: ASCII letters, digits, "-" and "_"
  // The whole of one cloud call, from sending until the reply body has been read.
  std::chrono::milliseconds timeout{20000};
  // Test builds only (set from the environment): plain http to 127.0.0.1 is allowed too.
  bool allow_loopback_http = false;
};

// The values this build was configured with.
CloudSettings configured_cloud_settings();

// Why `settings` cannot be used, or nothing: the service addresses must be origins the cloud
// calls may use (https; http to 127.0.0.1 only when allowed), the project id lower-case letters,
// digits and "-", the key 39 letters, digits, "-" and "_".
std::optional<std::string> check_cloud_settings(const CloudSettings& settings);

}  // namespace quorvane
