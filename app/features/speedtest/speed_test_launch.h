#pragma once

#include <functional>

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/core/settings_controller.h"
#include "app/features/speedtest/speed_test_controller.h"

// The one way a user action starts a speed test (the start button, "Test again", "Try again", the
// run-test command): it refuses a second start while one is still on its way, and over a phone's
// hotspot it asks the user first, since the test may use hundreds of megabytes of the data plan.
class SpeedTestLaunch {
 public:
  static inline const QString hotspotTitle = QStringLiteral("Test over your hotspot?");
  static inline const QString hotspotMessage = QStringLiteral(
      "A speed test downloads and uploads as much data as your connection allows for a few seconds. Over a "
      "phone's hotspot this comes out of its data plan: on fast 4G/5G this can be several hundred MB.");
  static inline const QString hotspotConfirm = QStringLiteral("Run test");
  static inline const QString hotspotCancel = QStringLiteral("Cancel");

  // Shows the hotspot question (with a speedometer icon, the texts above) over `screen`; true when
  // the user chose to run the test.
  using HotspotQuestion = std::function<QCoro::Task<bool>(QWidget* screen)>;
  // The App's confirmation dialog; tests put their own answer here.
  static HotspotQuestion askHotspot;

  // Starts a test of the "testSeconds" setting unless the controller is busy or another start is
  // still asking; completes when the test ends or the user declined. `screen` is the widget the
  // action came from: once it is gone, the question is not asked and nothing starts.
  static QCoro::Task<> start(QPointer<QWidget> screen, SettingsController& settings, SpeedTestController& controller);

 private:
  static QCoro::Task<bool> _confirmed(QPointer<QWidget> screen, const SettingsController& settings);
};
