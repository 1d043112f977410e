// Lets WebKit's WebDriver drive the program in test builds (QUORVANE_AUTOMATION=ON) started
// with --automation. The program users run is built without it and cannot be driven.
#include <cstdio>
#include <cstring>
#include <string>

#include "src/framework/webview_parts.h"

namespace quorvane::framework {

namespace {
char** g_argv = nullptr;
}

void remember_arguments(char** argv) { g_argv = argv; }

bool automation_requested() {
#ifdef QUORVANE_AUTOMATION
  for (char** arg = g_argv; arg && *arg; ++arg) {
    if (std::strcmp(*arg, "--automation") == 0) return true;
  }
#endif
  return false;
}

#ifdef QUORVANE_AUTOMATION
namespace {

std::string g_name;
std::string g_version;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  // The driver gets the program's one web view; it may not open others.
  static bool given = false;
  if (given) return nullptr;
  given = true;
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, g_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(g_version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace
#endif

void allow_automation(WebKitWebContext* context, WebKitWebView* web_view,
                      const Identity& identity) {
#ifdef QUORVANE_AUTOMATION
  g_name = identity.product_name;
  g_version = identity.version;
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), web_view);
#else
  (void)context;
  (void)web_view;
  (void)identity;
#endif
}

}  // namespace quorvane::framework
