// The platform facilities the program registers, in the order start-up sets them up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/framework/facility.h"

namespace quorvane::framework {

// Called in the running program when a second launch hands over (arguments, working folder).
using SecondInstanceCallback =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

std::unique_ptr<Facility> single_instance_facility(SecondInstanceCallback callback);
// Start at login; `launch_args` are written into the entry (the program gives none).
std::unique_ptr<Facility> autostart_facility(std::vector<std::string> launch_args);
std::unique_ptr<Facility> clipboard_facility();
std::unique_ptr<Facility> opener_facility();
// What the web engine does not give the page: dropped files, the save dialog, the screen, and
// the desktop's light or dark preference passed on to GTK.
std::unique_ptr<Facility> drop_facility();
std::unique_ptr<Facility> dialog_facility();
std::unique_ptr<Facility> screen_facility();
std::unique_ptr<Facility> appearance_facility();

}  // namespace quorvane::framework
