#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class FakeMeterPlugin;

// One screenshot of the demo window: once the App has drawn its first frame, show the asked page
// (through the same "page" command the host's menus send), start a speed test when asked, give the entrance animations
// `waitMs`, save the window's content as a PNG and end the event loop with 0; a failure is said on stderr and ends it
// with 1. Call before the App is loaded.
struct ScreenshotRequest {
  QString path;
  std::optional<int> page;
  bool runTest = false;  // send the run-test command after the page
  int waitMs = 1500;
  int firstFrameTimeoutMs = 30000;
};

void takeScreenshot(QWidget& window, FakeMeterPlugin& meter, ScreenshotRequest request);

// Ends the event loop with 1 after saying `why`.
void failScreenshot(const QString& why);
