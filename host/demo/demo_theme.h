#pragma once

#include <QString>

#include "host/demo/demo_options.h"

// Puts the App in `theme` before it loads: the App's stored theme mode, and a desktop palette of the
// same brightness so that anything following the system agrees. Nothing for `DemoTheme::system`.
// Gives the reason when the App's preferences cannot be written.
std::optional<QString> applyDemoTheme(DemoTheme theme);

// Stores a 10 GB data plan, resetting on the 1st and counting all traffic, in the App's preferences.
void applyDemoPlan();
