/*
 * Decides which framework operations the page may call and which URLs the opener may open, both
 * resting on one glob matcher. An operation is allowed only when the window label matches the
 * window pattern and its exact "facility|op" name is in the set; a URL is in scope when any allow
 * pattern matches it whole. The panel's set fills only the operation list, leaving the window
 * pattern "main" and the https and mailto URL patterns at their defaults.
 */
#include "config/permission_set.h"

namespace quorvane {

// On a mismatch after a "*", matching restarts one text character later than last time with the
// pattern just past that star, so only the latest star is retried. Example: "a*c" against "abc":
// "a" matches, "*" records text position 1, "c" fails against "b", the retry moves to position 2,
// "c" matches and the pattern is used up, so it matches.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point: linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool PermissionSet::allows(std::string_view operation, std::string_view window_label) const {
  // The set's transparent comparator lets the string_view be looked up without building a
  // std::string.
  return glob_matches(window_pattern, window_label) && allowed_operations.contains(operation);
}

bool PermissionSet::url_in_scope(std::string_view url) const {
  // An empty allow list puts no URL in scope.
  for (const auto& pattern : url_allow) {
    if (glob_matches(pattern, url)) return true;
  }
  return false;
}

// Each entry must equal the operation name passed to allows byte for byte, since operations are
// found by exact lookup with no globbing.
PermissionSet panel_permission_set() {
  PermissionSet set;
  set.allowed_operations = {
      // window (36)
      "window|minimize",
      "window|maximize",
      "window|unmaximize",
      "window|toggle_maximize",
      "window|internal_toggle_maximize",
      "window|close",
      "window|destroy",
      "window|start_dragging",
      "window|set_always_on_top",
      "window|title",
      "window|theme",
      "window|scale_factor",
      "window|inner_position",
      "window|inner_size",
      "window|outer_position",
      "window|outer_size",
      "window|is_maximized",
      "window|is_minimized",
      "window|is_fullscreen",
      "window|is_focused",
      "window|is_decorated",
      "window|is_resizable",
      "window|is_maximizable",
      "window|is_minimizable",
      "window|is_closable",
      "window|is_visible",
      "window|is_enabled",
      "window|is_always_on_top",
      "window|current_monitor",
      "window|primary_monitor",
      "window|monitor_from_point",
      "window|available_monitors",
      "window|cursor_position",
      "window|get_all_windows",
      "window|activity_name",
      "window|scene_identifier",
      // web view (5)
      "webview|set_webview_zoom",
      "webview|get_all_webviews",
      "webview|webview_position",
      "webview|webview_size",
      "webview|internal_toggle_devtools",
      // application (8)
      "app|version",
      "app|name",
      "app|identifier",
      "app|framework_version",
      "app|bundle_type",
      "app|supports_multiple_windows",
      "app|register_listener",
      "app|remove_listener",
      // events (4)
      "event|listen",
      "event|unlisten",
      "event|emit",
      "event|emit_to",
      // start at login (3)
      "autostart|enable",
      "autostart|disable",
      "autostart|is_enabled",
      // clipboard (3)
      "clipboard|write_text",
      "clipboard|clear",
      "clipboard|read_image",
      // dropped files, the save dialog and the screen (4)
      "drop|take_file",
      "dialog|save_file",
      "screen|can_grab",
      "screen|grab",
      // URL opener (1)
      "opener|open_url",
      // images (5)
      "image|new",
      "image|from_bytes",
      "image|from_path",
      "image|rgba",
      "image|size",
      // menus (22)
      "menu|append",
      "menu|create_default",
      "menu|get",
      "menu|insert",
      "menu|is_checked",
      "menu|is_enabled",
      "menu|items",
      "menu|new",
      "menu|popup",
      "menu|prepend",
      "menu|remove",
      "menu|remove_at",
      "menu|set_accelerator",
      "menu|set_as_app_menu",
      "menu|set_as_help_menu_for_nsapp",
      "menu|set_as_window_menu",
      "menu|set_as_windows_menu_for_nsapp",
      "menu|set_checked",
      "menu|set_enabled",
      "menu|set_icon",
      "menu|set_text",
      "menu|text",
      // paths (8)
      "path|basename",
      "path|dirname",
      "path|extname",
      "path|is_absolute",
      "path|join",
      "path|normalize",
      "path|resolve",
      "path|resolve_directory",
      // resources (1)
      "resources|close",
      // tray (12)
      "tray|get_by_id",
      "tray|new",
      "tray|remove_by_id",
      "tray|set_icon",
      "tray|set_icon_as_template",
      "tray|set_icon_with_as_template",
      "tray|set_menu",
      "tray|set_show_menu_on_left_click",
      "tray|set_temp_dir_path",
      "tray|set_title",
      "tray|set_tooltip",
      "tray|set_visible",
  };
  return set;
}

}  // namespace quorvane
