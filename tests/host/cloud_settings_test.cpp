/*
 * Checks check_cloud_settings on the build's configured values and on single changes that each
 * break one rule, expecting nullopt for usable settings and the exact reason text otherwise. When
 * QUORVANE_AUTOMATION is defined, it also checks that sync::cloud_settings takes its addresses,
 * project and timeout from the QUORVANE_TEST_CLOUD_ variables, and returns to the configured
 * values once they are unset.
 */
#include "config/cloud_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "src/sync/settings.h"

namespace quorvane {
namespace {

TEST(CloudSettings, TheBuildsValuesAreUsable) {
  auto settings = configured_cloud_settings();
  EXPECT_EQ(check_cloud_settings(settings), std::nullopt);
  EXPECT_EQ(settings.api_key.size(), 39u);
  EXPECT_EQ(settings.sign_in_origin,
            "https://" + settings.project_id + "." + settings.hosting_domain);
  EXPECT_EQ(settings.timeout, std::chrono::seconds(20));
  EXPECT_FALSE(settings.allow_loopback_http);
}

TEST(CloudSettings, UnusableValuesAreNamed) {
  struct Case {
    const char* what;
    std::function<void(CloudSettings&)> change;
    // Each case changes one field of fresh configured settings. The key must be exactly 39
    // letters, digits, - or _, the project id non-empty and limited to a-z, 0-9 and -, and the
    // sign-in page an origin with no trailing slash.
    const char* reason;
  } cases[] = {
      {"short key", [](CloudSettings& s) { s.api_key.pop_back(); },
       "the cloud API key must be 39 characters long"},
      {"key with a dot", [](CloudSettings& s) { s.api_key[5] = '.'; },
       "the cloud API key may hold only letters, digits, - and _"},
      {"key with a line break", [](CloudSettings& s) { s.api_key[5] = '\n'; },
       "the cloud API key may hold only letters, digits, - and _"},
      {"project with a capital", [](CloudSettings& s) { s.project_id = "Quorvane"; },
       "the cloud project id may hold only a-z, 0-9 and -"},
      {"project with a slash", [](CloudSettings& s) { s.project_id = "a/b"; },
       "the cloud project id may hold only a-z, 0-9 and -"},
      {"empty project", [](CloudSettings& s) { s.project_id.clear(); },
       "the cloud project id is empty"},
      {"http documents", [](CloudSettings& s) { s.documents_url = "http://firestore.example"; },
       "the document service is not an address the cloud calls may use: "
       "http://firestore.example"},
      {"loopback http not allowed", [](CloudSettings& s) { s.token_url = "http://127.0.0.1:9"; },
       "the token service is not an address the cloud calls may use: http://127.0.0.1:9"},
      {"http to another host in a test",
       [](CloudSettings& s) {
         s.allow_loopback_http = true;
         s.identity_url = "http://localhost:9";
       },
       "the identity service is not an address the cloud calls may use: http://localhost:9"},
      {"trailing slash", [](CloudSettings& s) { s.sign_in_origin += "/"; },
       "the sign-in page must be an origin without a trailing /"},
  };
  for (const auto& c : cases) {
    auto settings = configured_cloud_settings();
    c.change(settings);
    EXPECT_EQ(check_cloud_settings(settings), std::optional<std::string>(c.reason)) << c.what;
  }
  auto loopback = configured_cloud_settings();
  loopback.allow_loopback_http = true;
  loopback.documents_url = "http://127.0.0.1:8080";
  EXPECT_EQ(check_cloud_settings(loopback), std::nullopt);
}

#ifdef QUORVANE_AUTOMATION
TEST(CloudSettings, TestBuildsFollowTheEnvironment) {
  // The one URL variable sets all three service addresses and the sign-in origin, and the timeout
  // is read as milliseconds.
  setenv("QUORVANE_TEST_CLOUD_URL", "http://127.0.0.1:4321", 1);
  setenv("QUORVANE_TEST_CLOUD_PROJECT", "stand-in", 1);
  setenv("QUORVANE_TEST_CLOUD_TIMEOUT_MS", "1500", 1);
  auto settings = sync::cloud_settings();
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings.value().documents_url, "http://127.0.0.1:4321");
  EXPECT_EQ(settings.value().token_url, "http://127.0.0.1:4321");
  EXPECT_EQ(settings.value().identity_url, "http://127.0.0.1:4321");
  EXPECT_EQ(settings.value().sign_in_origin, "http://127.0.0.1:4321");
  EXPECT_EQ(settings.value().project_id, "stand-in");
  EXPECT_EQ(settings.value().timeout, std::chrono::milliseconds(1500));

  // An address outside loopback, and a timeout with a unit suffix such as "20s", each make
  // cloud_settings fail.
  setenv("QUORVANE_TEST_CLOUD_URL", "http://192.0.2.1:4321", 1);
  EXPECT_FALSE(sync::cloud_settings().ok());
  setenv("QUORVANE_TEST_CLOUD_URL", "http://127.0.0.1:4321", 1);
  setenv("QUORVANE_TEST_CLOUD_TIMEOUT_MS", "20s", 1);
  EXPECT_FALSE(sync::cloud_settings().ok());
  for (const char* name : {"QUORVANE_TEST_CLOUD_URL", "QUORVANE_TEST_CLOUD_PROJECT",
                           "QUORVANE_TEST_CLOUD_TIMEOUT_MS"}) {
    // Unsetting the variables must bring back the configured addresses, which the last check
    // confirms for the documents address.
    unsetenv(name);
  }
  EXPECT_EQ(sync::cloud_settings().value().documents_url,
            configured_cloud_settings().documents_url);
}
#endif

}  // namespace
}  // namespace quorvane
