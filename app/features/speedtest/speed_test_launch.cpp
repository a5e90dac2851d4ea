#include "app/features/speedtest/speed_test_launch.h"

#include "app/core/meter_channel.h"
#include "app/elements/app_dialog.h"

namespace {

// Set while a start checks the network or waits for the user's answer.
bool asking = false;

QCoro::Task<bool> confirmInDialog(QWidget* screen) {
  return showConfirmDialog(screen, SpeedTestLaunch::hotspotConfirm, QStringLiteral("gauge"),
                           SpeedTestLaunch::hotspotMessage, SpeedTestLaunch::hotspotTitle);
}

}  // namespace

SpeedTestLaunch::HotspotQuestion SpeedTestLaunch::askHotspot = confirmInDialog;

QCoro::Task<> SpeedTestLaunch::start(QPointer<QWidget> screen, SettingsController& settings,
                                     SpeedTestController& controller) {
  if (controller.busy() || asking) co_return;
  asking = true;
  bool confirmed = false;
  try {
    confirmed = co_await _confirmed(screen, settings);
  } catch (...) {
    asking = false;
    throw;
  }
  asking = false;
  // The screen goes with the App's controllers; a start whose screen is gone has nothing to run on.
  if (!confirmed || !screen) co_return;
  co_await controller.start(settings.testSeconds());
}

QCoro::Task<bool> SpeedTestLaunch::_confirmed(QPointer<QWidget> screen, const SettingsController& settings) {
  if (!settings.warnOnMobile()) co_return true;
  const QString network = co_await MeterChannel::networkType();
  if (network != QLatin1String("mobile")) co_return true;
  if (!screen) co_return false;
  const HotspotQuestion ask = askHotspot;
  co_return co_await ask(screen.data());
}
