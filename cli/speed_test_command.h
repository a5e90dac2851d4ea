#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "cli/command_line.h"

// Runs one speed test through the App's controller and engine, saves the result to the history unless
// asked not to, and returns what to print. A failed test is a CommandFailure with the reason.
// `showProgress`: a live line per phase on standard error.
QCoro::Task<QString> runSpeedTest(SpeedTestRequest request, bool showProgress);
