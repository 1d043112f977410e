// The program's window-event handler and the lookup of its window.
#pragma once

#include "src/framework/app.h"
#include "src/framework/window.h"

namespace quorvane {

// A close request starts the delayed exit (the program ends within 1.5 seconds, whatever the
// page does) and leaves the close itself to the framework and the page; a focus change sets the
// web view's memory target. Runs on the window's thread.
void handle_window_event(framework::App& app, framework::Window& window,
                         framework::WindowEvent event);
// The web-view window labelled "main", or null.
framework::Window* find_main_window(framework::App& app);

}  // namespace quorvane
