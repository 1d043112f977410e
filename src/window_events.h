// The program's window-event handler and the lookup of its window.
#pragma once

#include "src/framework/app.h"
#include "src/framework/window.h"

namespace quorvane {

void handle_window_event(framework::App& app, framework::Window& window,
                         framework::WindowEvent event);
// The web-view window labelled "main", or null.
framework::Window* find_main_window(framework::App& app);

}  // namespace quorvane
