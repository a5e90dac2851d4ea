#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/demo/live_pattern.h"

// The demo host's end of the "qor/meter" and "qor/live" channels: it answers every call of the App
// with made-up but plausible data and streams made-up live samples while the App listens. Nothing
// is measured, nothing is written to disk: configuration and switches live in memory.
class FakeMeterPlugin : public QObject {
  Q_OBJECT

 public:
  static constexpr std::uint64_t defaultSeed = 20240309;

  // `now` is the wall clock for day keys and event time stamps.
  FakeMeterPlugin(
      engine::BinaryMessenger& messenger, std::uint64_t seed = defaultSeed,
      std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });
  ~FakeMeterPlugin() override;

  // Sends the App a menu command, as the real host's menus do.
  void command(const QString& name, int arg);

  bool streaming() const { return liveSink.has_value(); }
  // The share of the data plan's allowance the made-up cycle has used (0.4 unless set).
  std::optional<double> planUsed;
  // What "getPanel" answers: whether the desktop can show the panel item.
  bool panelAvailable = true;

 private:
  void handle(const engine::MethodCall& call, engine::MethodResult result);
  void _setStreamHandler();
  void _sendSample();
  void _writeConfig(const engine::Map& config);
  engine::Map _config() const;
  engine::Map _plan() const;
  engine::Map _deviceInfo() const;
  QString _nativeLogs() const;

  std::uint64_t seed;
  std::function<QDateTime()> now;
  LivePattern pattern;
  QTimer ticker;
  std::optional<engine::EventSink> liveSink;
  bool meterEnabled = true;
  bool launchAtLogin = false;
  bool cleared = false;  // the made-up history is gone after "clearUsage"
  engine::Map config;
  engine::MethodChannel channel;
  engine::EventChannel live;
};
