// The camera for the page's QR scanner: media streams on, and the page's permission requests
// answered by the host. Granted: a camera-only request (getUserMedia with video and no audio)
// from the program's own page. Denied: the microphone, the screen, any request of another
// document, and every other kind of permission (notifications, device lists, geolocation, …),
// as the engine would deny them unanswered.
#include "src/framework/host_hooks.h"
#include "src/framework/media_permission.h"
#include "src/framework/webview_parts.h"

namespace quorvane::framework {

namespace {

bool granted(WebKitWebView* web_view, WebKitPermissionRequest* request) {
  // Every other kind of request (notifications, device lists, …) is denied.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return false;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  return grants_media({webkit_user_media_permission_is_for_video_device(media) != FALSE,
                       webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                       webkit_user_media_permission_is_for_display_device(media) != FALSE,
                       shows_own_page(web_view)});
}

gboolean on_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request,
                               gpointer) {
  if (granted(web_view, request)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

void allow_camera_only(WebKitWebView* web_view) {
  auto* settings = webkit_web_view_get_settings(web_view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
#ifdef QUORVANE_AUTOMATION
  // Test builds may show WebKit's own stand-in camera and microphone.
  if (g_getenv("QUORVANE_TEST_MOCK_CAMERA"))
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
#endif
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace quorvane::framework
