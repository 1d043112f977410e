// Which capture requests the page gets: the camera alone, for the program's own page. Kept free
// of WebKit so that the rule is tested on its own (tests/host/media_permission_test.cpp):
// WebKit decides capture requests itself, never asking the program, while WebDriver drives the
// web view or its stand-in devices are on, so the end-to-end tests cannot reach this rule.
#pragma once

namespace quorvane::framework {

struct MediaRequest {
  bool video = false;     // a camera
  bool audio = false;     // a microphone
  bool display = false;   // the screen or a window
  bool own_page = false;  // asked by the program's own page
};

constexpr bool grants_media(const MediaRequest& request) {
  return request.video && !request.audio && !request.display && request.own_page;
}

}  // namespace quorvane::framework
