// The configuration record the program is built from: compiled in, built once per process on
// the configuration thread, read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/permission_set.h"

namespace quorvane {

struct Identity {
  std::string product_name = "Quorvane";
  std::string version;  // the build's version, set by build_app_context
  std::string description = "Privacy-focused TOTP authenticator";
  std::string package_name = "quorvane";
  std::string identifier = "dev.quorvane.desktop";
};

struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Quorvane";
  double width = 1120;
  double height = 700;
  std::optional<double> min_width = 620;
  std::optional<double> min_height = 560;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool center = true;
  bool decorations = false;
  bool drag_drop_enabled = false;
  bool resizable = true;
  bool always_on_top = false;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
};

struct EmbeddedPage {
  // path → compressed bytes; exactly "/index.html".
  std::map<std::string, std::span<const unsigned char>> assets;
  // path → the policy hashes of its inline scripts, in page order.
  std::map<std::string, std::vector<std::string>> script_hashes;
  std::string style_nonce_placeholder;
};

struct WindowIcon {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

struct AppConfig {
  Identity identity;
  WindowSettings window;
  std::string content_policy;  // the configured policy text
  EmbeddedPage page;
  // Facility settings by facility name; "updater" is the only one.
  std::map<std::string, nlohmann::json> facility_settings;
  PermissionSet permissions;
  std::optional<WindowIcon> window_icon;
};

// Pure construction from constants and the embedded asset set.
AppConfig build_app_context();

}  // namespace quorvane
