/*
 * Checks panel_permission_set: how many operations it grants, allows() for each operation and
 * window label, url_in_scope for opener URLs, and glob_matches. In glob_matches, '*' matches any
 * run of characters, including '/' and the empty run.
 */
#include "config/permission_set.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(PermissionSet, GrantsExactlyTheHundredAndTwelveOperations) {
  // The framework's 107, and the host's stand-ins for what the web engine does not give the
  // page: the pasted picture, the dropped file, the save dialog and the screen.
  auto set = panel_permission_set();
  // 112 is the framework's 107 plus the five host operations listed below.
  EXPECT_EQ(set.allowed_operations.size(), 112u);
  for (const char* op : {"clipboard|read_image", "drop|take_file", "dialog|save_file",
                         "screen|can_grab", "screen|grab"}) {
    EXPECT_TRUE(set.allows(op, "main")) << op;
    EXPECT_FALSE(set.allows(op, "other")) << op;
  }
}

TEST(PermissionSet, RefusesWhatIsNotGranted) {
  auto set = panel_permission_set();
  // Operations left out of the set are refused even for the "main" label.
  for (const char* op : {"clipboard|read_text", "updater|check", "window|set_size",
                         "window|set_title", "opener|open_path", "webview|create_webview"}) {
    EXPECT_FALSE(set.allows(op, "main")) << op;
  }
  // A granted framework operation is allowed for "main" but not for another label.
  EXPECT_TRUE(set.allows("window|minimize", "main"));
  EXPECT_FALSE(set.allows("window|minimize", "other"));
}

TEST(PermissionSet, UrlScopeMatchesTheWholeUrl) {
  auto set = panel_permission_set();
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a/b?c", true},
      {"mailto:help@example.com", true},
      {"https://", true},
      {"http://example.com", false},
      {"tel:+123", false},
      {"file:///etc/passwd", false},
      {" https://example.com", false},
      {"HTTPS://example.com", false},
      {"javascript:https://x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(set.url_in_scope(c.url), c.allowed) << c.url;
}

TEST(GlobMatches, StarSpansAnyRunIncludingSlashes) {
  EXPECT_TRUE(glob_matches("a*c", "abbb/c"));
  EXPECT_TRUE(glob_matches("*", ""));
  // "abcd" fails because the pattern must also end where the text ends.
  EXPECT_FALSE(glob_matches("a*c", "abcd"));
  EXPECT_TRUE(glob_matches("a*b*c", "aXbYbZc"));
  // Without '*', the text must equal the pattern, so a longer text fails.
  EXPECT_FALSE(glob_matches("main", "main2"));
}

}  // namespace
}  // namespace quorvane
