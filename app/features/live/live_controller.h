#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "app/core/live_stream.h"
#include "app/core/meter_channel.h"
#include "app/core/observable_flag.h"

// What is happening now: the host's live rates with a short history, the peaks and bytes since the App
// started, the network type and today's usage. It listens to the host only while the App is in the
// foreground and its window is shown, so the host builds no live events otherwise. Listeners hear
// `changed` after every change. Created once at App start; main thread only.
class LiveController : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype historyLength = 60;
  static constexpr std::chrono::seconds refreshInterval{5};

  // Starts listening at once (the window flag is normally true) and asks for today's usage and
  // whether the device has mobile data.
  explicit LiveController(ObservableFlag& windowShown = MeterChannel::trayShown(), QObject* parent = nullptr);
  ~LiveController() override;

  double rx() const { return fields.rx; }  // bytes per second
  double tx() const { return fields.tx; }
  // "none", "mobile", "wifi", "ethernet" or "other".
  const QString& net() const { return fields.net; }
  // The last `historyLength` rates, oldest first.
  const QList<double>& rxHistory() const { return fields.rxHistory; }
  const QList<double>& txHistory() const { return fields.txHistory; }
  double peakRx() const { return fields.peakRx; }
  double peakTx() const { return fields.peakTx; }
  // The sum of both rates over every sample; with one sample a second, the bytes moved.
  double sessionBytes() const { return fields.sessionBytes; }
  const DailyUsage& today() const { return fields.today; }
  // The data plan as the host checked it with today's usage; inactive without one.
  const PlanState& plan() const { return fields.plan; }
  bool hasMobile() const { return fields.hasMobile; }
  // Whether mobile figures are worth showing: the device has mobile data or used some today.
  bool showMobile() const;
  bool windowShown() const { return windowFlag && windowFlag->value(); }
  // Whether the live stream is being listened to.
  bool listening() const { return subscription.active(); }

  // Fetches today's usage from the host, then notifies; also the live screen's pull-to-refresh.
  QCoro::Task<> refreshUsage();
  // Listens when the App becomes active; stops when it is hidden or suspended.
  void didChangeAppLifecycleState(Qt::ApplicationState state);
  // Stops listening to the host, the lifecycle, the window flag and drops every listener.
  void dispose();

 signals:
  void changed();

 private:
  struct Fields {
    double rx = 0;
    double tx = 0;
    QString net = QStringLiteral("other");
    QList<double> rxHistory = QList<double>(historyLength, 0.0);
    QList<double> txHistory = QList<double>(historyLength, 0.0);
    double peakRx = 0;
    double peakTx = 0;
    double sessionBytes = 0;
    DailyUsage today;
    PlanState plan;
    bool hasMobile = false;
  };

  void _subscribe();
  void _unsubscribe();
  void _onSample(const LiveSample& sample);
  void _onWindowShown(bool shown);
  void _resume();
  QCoro::Task<> _askHasMobile();

  Fields fields;
  QPointer<ObservableFlag> windowFlag;
  LiveSubscription subscription;
  QPointer<QTimer> refreshTimer;
};
