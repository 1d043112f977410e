/*
 * Tests how the updater settings section is read. The valid section from updater_settings_json()
 * must give the expected endpoint, signature rule, install mode and loopback flag. Copies of it,
 * each altered in one way, must be refused with one exact reason after the shared prefix. A second
 * install mode and a false version rule must also be read. update::updater_settings must refuse an
 * AppConfig until the section sits under its "updater" entry.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/updater_settings.h"
#include "src/update/settings.h"

namespace quorvane {
namespace {

// The fixture section must give a quiet install, a required signed version and no loopback http.
// ends_with checks the feed path apart from the host.
TEST(UpdaterSettings, TheConfiguredSectionReads) {
  auto settings = read_updater_settings(updater_settings_json());
  // ASSERT stops the test before value() is read on a failed result, and prints the error.
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings.value().endpoint, "https://updates.quorvane.dev/Quorvane/latest.json");
  EXPECT_TRUE(settings.value().endpoint.ends_with("/Quorvane/latest.json"));
  EXPECT_TRUE(settings.value().require_signed_version);
  EXPECT_EQ(settings.value().install_mode, InstallMode::kQuiet);
  EXPECT_FALSE(settings.value().allow_loopback_http);
}

TEST(UpdaterSettings, ASectionOfAnotherShapeIsRefused) {
  using json = nlohmann::json;
  // Each case alters the valid section in one way and names the single reason that the refusal
  // must give.
  struct Case {
    const char* what;
    // change edits the section in place and may replace the whole value, as the "not an object"
    // case does with an array.
    std::function<void(json&)> change;
    const char* reason;
  } cases[] = {
      {"not an object", [](json& s) { s = json::array(); }, "the section is not an object"},
      {"unknown member", [](json& s) { s["allowDowngrades"] = true; },
       "unknown member `allowDowngrades`"},
      {"insecure transport asked for",
       [](json& s) { s["dangerousInsecureTransportProtocol"] = true; },
       "unknown member `dangerousInsecureTransportProtocol`"},
      {"no endpoints", [](json& s) { s.erase("endpoints"); }, "missing member `endpoints`"},
      {"two endpoints", [](json& s) { s["endpoints"].push_back("https://b.example/latest.json"); },
       "`endpoints` must hold exactly one address"},
      {"endpoint not a text", [](json& s) { s["endpoints"] = {5}; },
       "`endpoints` must hold exactly one address"},
      {"http endpoint",
       [](json& s) { s["endpoints"] = {"http://updates.quorvane.dev/Quorvane/latest.json"}; },
       "The updater only uses https addresses, not "
       "http://updates.quorvane.dev/Quorvane/latest.json"},
      {"loopback http endpoint",
       [](json& s) { s["endpoints"] = {"http://127.0.0.1:8080/latest.json"}; },
       "The updater only uses https addresses, not http://127.0.0.1:8080/latest.json"},
      {"not an address", [](json& s) { s["endpoints"] = {"latest.json"}; },
       "Not a valid address: latest.json"},
      {"placeholder",
       [](json& s) { s["endpoints"] = {"https://u.example/{{target}}/latest.json"}; },
       "the endpoint may not hold placeholders"},
      {"encoded placeholder",
       [](json& s) { s["endpoints"] = {"https://u.example/%7b%7btarget%7D%7D/latest.json"}; },
       "the endpoint may not hold placeholders"},
      {"empty key", [](json& s) { s["pubkey"] = ""; },
       "The updater public key is not a minisign public key"},
      {"key not base64", [](json& s) { s["pubkey"] = "RWR!"; },
       "The updater public key is not valid base64"},
      {"key not a text", [](json& s) { s["pubkey"] = nullptr; }, "`pubkey` is not a text"},
      {"version rule not a boolean", [](json& s) { s["requireSignedVersion"] = "yes"; },
       "`requireSignedVersion` is not a boolean"},
      {"no install mode", [](json& s) { s["windows"] = json::object(); },
       "`windows` must hold only `installMode`"},
      {"extra windows member", [](json& s) { s["windows"]["installerArgs"] = json::array(); },
       "`windows` must hold only `installMode`"},
      {"unknown install mode", [](json& s) { s["windows"]["installMode"] = "silent"; },
       "unknown install mode `silent`"},
  };
  // Each case starts from a fresh section, so one case's change never leaks into the next.
  for (const auto& c : cases) {
    auto section = updater_settings_json();
    c.change(section);
    auto settings = read_updater_settings(section);
    // what names the failing case in the test output.
    ASSERT_FALSE(settings.ok()) << c.what;
    // The whole string is compared, so each reason must match exactly, shared prefix included.
    EXPECT_EQ(settings.error(), std::string("invalid updater settings: ") + c.reason) << c.what;
  }
}

// "passive" must map to kPassive, and a false requireSignedVersion must be accepted as well as a
// true one.
TEST(UpdaterSettings, OtherInstallModesAndTheVersionRuleAreRead) {
  auto section = updater_settings_json();
  section["windows"]["installMode"] = "passive";
  section["requireSignedVersion"] = false;
  auto settings = read_updater_settings(section);
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings.value().install_mode, InstallMode::kPassive);
  EXPECT_FALSE(settings.value().require_signed_version);
}

// A default AppConfig has no updater entry, which gives "the section is missing". Adding the
// fixture section under "updater" then makes the same call succeed.
TEST(UpdaterSettings, TheFacilityRefusesAConfigurationWithoutTheSection) {
  AppConfig config;
  EXPECT_EQ(update::updater_settings(config).error(),
            "invalid updater settings: the section is missing");
  config.facility_settings["updater"] = updater_settings_json();
  EXPECT_TRUE(update::updater_settings(config).ok());
}

}  // namespace
}  // namespace quorvane
