// The pieces of the web view that window.cpp assembles: the page scheme, the bridge and the
// automation hook. Framework-internal.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "config/app_config.h"

namespace quorvane::framework {

class App;
class Window;

inline constexpr const char* kPageScheme = "quorvane";
inline constexpr const char* kPageOrigin = "quorvane://localhost";

// Serves the embedded page at quorvane://localhost/ under the content policy.
void register_page_scheme(WebKitWebContext* context, const AppConfig& config);

// Injects the page-side bridge and routes its calls to the operations and commands.
void attach_bridge(WebKitUserContentManager* content, WebKitWebView* web_view, App& app,
                   Window& window);

// Keeps the process's arguments for automation_requested().
void remember_arguments(char** argv);
// True when this build honours --automation and the program was started with it.
bool automation_requested();
// Lets WebKit's WebDriver drive `web_view` through `context`.
void allow_automation(WebKitWebContext* context, WebKitWebView* web_view, const Identity& identity);

// True when the web view shows our own page (the bridge answers nothing else).
bool shows_own_page(WebKitWebView* web_view);
// True when `uri` is an address of our own page's origin.
bool is_own_page_uri(const char* uri);

}  // namespace quorvane::framework
