/*
 * Checks grants_media against MediaRequest flag combinations. Only a video request with nothing
 * else, from the program's own page, is granted; audio, display, or any other origin refuses it.
 */
#include "src/framework/media_permission.h"

#include <gtest/gtest.h>

namespace quorvane::framework {
namespace {

TEST(MediaPermission, GrantsTheCameraAloneToTheProgramsOwnPage) {
  struct Case {
    MediaRequest request;
    bool granted;
  } cases[] = {
      {{.video = true, .own_page = true}, true},
      {{.audio = true, .own_page = true}, false},                   // the microphone
      {{.video = true, .audio = true, .own_page = true}, false},    // camera with microphone
      {{.video = true, .display = true, .own_page = true}, false},  // the screen
      {{.display = true, .own_page = true}, false},
      {{.video = true}, false},  // another document
      {{.own_page = true}, false},
  };
  // On failure, the four flags are printed as digits in the order video, audio, display, own_page.
  for (const auto& c : cases) {
    EXPECT_EQ(grants_media(c.request), c.granted)
        << c.request.video << c.request.audio << c.request.display << c.request.own_page;
  }
}

}  // namespace
}  // namespace quorvane::framework
