/*
 * Assembles the compiled-in configuration record from build constants and the embedded page,
 * policy and icon; the window settings keep their declared defaults. The icon is used only when
 * its byte count fits a square RGBA image.
 */
#include "config/app_config.h"

#include "config/embedded_page.h"
#include "config/program_version.h"
#include "config/updater_settings.h"

namespace quorvane {

namespace {

std::optional<WindowIcon> default_window_icon() {
  const auto size = embedded::kWindowIconSize;
  const auto& rgba = embedded::kWindowIconRgba;
  // For a size of 32 the data must be exactly 32 × 32 × 4 = 4096 bytes; the cast to size_t keeps
  // the product from overflowing int, and any mismatch leaves the window without an icon.
  if (size < 1 || rgba.size() != static_cast<std::size_t>(size) * size * 4) return std::nullopt;
  return WindowIcon{{rgba.begin(), rgba.end()}, size, size};
}

}  // namespace

AppConfig build_app_context() {
  AppConfig config;
  config.identity.version = QUORVANE_VERSION;  // the build's QUORVANE_VERSION
  config.content_policy = embedded::kConfiguredPolicy;
  config.page.assets = {{"/index.html", embedded::kPageBrotli}};
  config.page.script_hashes = {{"/index.html", embedded::kPageScriptHashes}};
  config.page.style_nonce_placeholder = embedded::kStyleNoncePlaceholder;
  config.facility_settings["updater"] = updater_settings_json();
  config.permissions = panel_permission_set();
  config.window_icon = default_window_icon();
  return config;
}

}  // namespace quorvane
