// The framework operations the page may call, for which window, and the URL opener's scope.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct PermissionSet {
  std::set<std::string, std::less<>> allowed_operations;  // "facility|op"
  std::string window_pattern = "main";
  std::vector<std::string> url_allow = {"https://*", "mailto:*"};

  bool allows(std::string_view operation, std::string_view window_label) const;
  bool url_in_scope(std::string_view url) const;
};

// A glob where "*" stands for any run of characters ("/" included) and every other character
// stands for itself; matched against the whole text.
bool glob_matches(std::string_view pattern, std::string_view text);

PermissionSet panel_permission_set();

}  // namespace quorvane
