#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDate>
#include <QRectF>
#include <QString>

#include "app/core/live_stream.h"
#include "app/core/malformed_reply.h"
#include "app/core/observable_flag.h"
#include "engine/binary_messenger.h"
#include "engine/meter_protocol.h"
#include "engine/standard_codec.h"

// One day's usage as the host reports it.
struct DailyUsage {
  QString day;  // "yyyy-MM-dd"
  std::int64_t wifiRx = 0;
  std::int64_t wifiTx = 0;
  std::int64_t mobileRx = 0;
  std::int64_t mobileTx = 0;

  std::int64_t total() const { return wifiRx + wifiTx + mobileRx + mobileTx; }
  bool operator==(const DailyUsage&) const = default;

  // "day" must be a string and the four counters numbers; throws `MalformedReply` otherwise.
  static DailyUsage fromMap(const engine::Map& map);
};

// The data plan as the host last checked it. Without a plan (or without an answer) it is inactive.
struct PlanState {
  std::int64_t allowance = 0;  // bytes per cycle
  QDate cycleStart;            // the cycle's first day
  QDate cycleEnd;              // the next cycle's first day
  std::int64_t used = 0;       // counted bytes of the cycle so far
  int level = 0;               // the highest warning level reached: 0, 75, 90 or 100

  bool active() const { return allowance > 0 && cycleStart.isValid() && cycleStart < cycleEnd; }
  bool operator==(const PlanState&) const = default;

  // Reads the host's "getPlan" reply; anything missing or mistyped leaves the plan inactive.
  static PlanState fromMap(const engine::Map& map);
};

// The App's end of the host channels: every call to the host, the live stream and the receivers of
// the host's calls. All static, main thread only. Calls never block: each is a task that completes
// when the host answers. A host error, a method the host does not know, or no host at all gives
// each call its neutral result.
class MeterChannel {
 public:
  static inline const std::string channelName = meter_protocol::methodChannel;
  static inline const QString meterPlace = QStringLiteral("panel");

  // The App's end of the messenger; until one is attached every call gets its neutral result.
  static void attach(engine::BinaryMessenger& messenger);
  static void detach();

  static QCoro::Task<bool> start();
  static QCoro::Task<> stop();
  static QCoro::Task<bool> isRunning();
  static QCoro::Task<> setConfig(engine::Map config);
  // Today's usage; zeros under today's key without a host. Throws `MalformedReply` on a bad reply.
  static QCoro::Task<DailyUsage> today();
  // The days from `from` to `to` inclusive, in day order. Throws `MalformedReply` on a bad reply.
  static QCoro::Task<std::vector<DailyUsage>> usage(QDate from, QDate to);
  // Deletes all usage records. Nothing when the host confirmed it; otherwise why not, for the user:
  // the host's reason, or that no meter answered.
  static QCoro::Task<std::optional<QString>> clearUsage();
  static QCoro::Task<bool> launchAtLogin();
  static QCoro::Task<bool> setLaunchAtLogin(bool enabled);
  static QCoro::Task<engine::Map> deviceInfo();
  static QCoro::Task<QString> nativeLogs();
  // Asked once per attached host; later calls share the first answer.
  static QCoro::Task<bool> hasMobileData();
  static QCoro::Task<QString> networkType();
  // The data plan after a fresh usage sample; inactive without a plan or without a host.
  static QCoro::Task<PlanState> plan();
  // Whether the desktop can show the panel item now. True without a usable answer, so that no host
  // without the call makes the App warn for nothing.
  static QCoro::Task<bool> panelAvailable();
  // `anchor` is the tapped element's rectangle in the window, for placing the share picker.
  static QCoro::Task<bool> shareText(QString text, std::optional<QRectF> anchor = std::nullopt);
  static QCoro::Task<bool> shareImage(QByteArray png, std::optional<QRectF> anchor, QString name, QString text,
                                      QString title);
  // The host updater's state, when the host has an updater.
  static QCoro::Task<std::optional<engine::Map>> updaterState();
  static QCoro::Task<> checkForUpdates();

  static LiveStream& liveStream();

  // Receivers of the host's calls; each owner sets its own and clears it when it goes away.
  using CommandReceiver = std::function<void(const QString& name, std::int64_t arg)>;
  static inline CommandReceiver onCommand;
  static inline std::function<void(const engine::Map& change)> onConfig;
  static inline std::function<void(const engine::Map& state)> onUpdater;
  // The host's "panel" call: whether the panel item can show changed. A malformed call is dropped.
  static inline std::function<void(bool available)> onPanel;
  // Sets the command receiver. Commands that arrived before the first receiver was ever set are
  // handed to it now, in order; once a receiver has been set, commands without one are dropped.
  static void setCommandReceiver(CommandReceiver receiver);
  // Starts answering the host's calls; owners call it after setting their receiver.
  static void _listenToNative();

  // The window-shown flag: the meter lives in the tray, so the window counts as always shown.
  static ObservableFlag& trayShown();
  static ObservableFlag& taskbarShown();

  // Sends one call; the host's reply, or null on an error, a missing handler or no host.
  static QCoro::Task<engine::Value> _call(std::string method, engine::Value arguments = {});
  // The same, with the host's whole reply; none without a host.
  static QCoro::Task<std::optional<engine::MethodReply>> _reply(std::string method, engine::Value arguments = {});
};
