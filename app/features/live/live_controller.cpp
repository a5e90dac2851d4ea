/*
 * Merges what the host pushes and what it is asked for into one `fields` struct that the getters
 * read. Stream samples update rates, peaks and histories, while a timer and each return to view
 * fetch usage and plan. _subscribe and _unsubscribe switch stream and timer together and bear
 * repeated calls, so the lifecycle and window slots may overlap. The coroutines can outlast the
 * controller, so they hold a QPointer and test it after each await before touching members.
 */
#include "app/features/live/live_controller.h"

#include <algorithm>
#include <stdexcept>

#include <QGuiApplication>

#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "app/core/format.h"

namespace {

// Keeps the length constant: one rate leaves the front as one joins the end, so 60 stay 60. The
// list must not be empty, which the zeros in `Fields` ensure.
void shift(QList<double>& history, double latest) {
  history.removeFirst();
  history.append(latest);
}

}  // namespace

LiveController::LiveController(ObservableFlag& windowShown, QObject* parent)
    : QObject(parent), windowFlag(&windowShown) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LiveController::didChangeAppLifecycleState);
  connect(windowFlag, &ObservableFlag::changed, this, &LiveController::_onWindowShown);
  _subscribe();
  ErrorHooks::spawn(refreshUsage());
  ErrorHooks::spawn(_askHasMobile());
}

LiveController::~LiveController() { dispose(); }

bool LiveController::showMobile() const {
  return fields.hasMobile || fields.today.mobileRx + fields.today.mobileTx >= 1;
}

// Stores the usage, then the plan, and emits `changed` after the last await, so one fetch brings
// one notice.
QCoro::Task<> LiveController::refreshUsage() {
  QPointer<LiveController> self(this);
  DailyUsage today;
  try {
    today = co_await MeterChannel::today();
  } catch (const MalformedReply& error) {
    AppLog::instance().w(QStringLiteral("Today's usage unreadable: %1").arg(QString::fromUtf8(error.what())));
    // An unreadable reply is replaced by a default DailyUsage under today's key, and the plan is
    // still fetched.
    today = DailyUsage{.day = dayKey()};
  }
  if (!self) co_return;
  fields.today = today;
  const PlanState plan = co_await MeterChannel::plan();
  if (!self) co_return;
  fields.plan = plan;
  co_await MeterChannel::isRunning();
  if (!self) co_return;
  emit changed();
}

void LiveController::didChangeAppLifecycleState(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      _resume();
      break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
      _unsubscribe();
      break;
    // Losing focus alone changes nothing: a running stream goes on.
    case Qt::ApplicationInactive:
      break;
  }
}

void LiveController::dispose() {
  // The application object may already be gone when the destructor calls this.
  if (qGuiApp) disconnect(qGuiApp, nullptr, this, nullptr);
  if (windowFlag) disconnect(windowFlag, nullptr, this, nullptr);
  _unsubscribe();
  disconnect(this, &LiveController::changed, nullptr, nullptr);
}

void LiveController::_subscribe() {
  if (!windowShown()) return;
  if (!subscription.active())
    subscription = MeterChannel::liveStream().listen([this](const LiveSample& sample) { _onSample(sample); },
                                                     [](const QString& error) {
                                                       // The host sends none; if one comes, it is a fault to
                                                       // report, and the stream goes on.
                                                       ErrorHooks::reportUncaught(std::make_exception_ptr(
                                                           std::runtime_error("Live stream: " + error.toStdString())));
                                                     });
  if (!refreshTimer) {
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, [this] { ErrorHooks::spawn(refreshUsage()); });
    refreshTimer->start(refreshInterval);
  }
}

void LiveController::_unsubscribe() {
  subscription.cancel();
  // Deletion turns the QPointer null, which is how _subscribe knows to make a new timer.
  delete refreshTimer;
}

void LiveController::_onSample(const LiveSample& sample) {
  fields.rx = sample.rx;
  fields.tx = sample.tx;
  fields.net = sample.net;
  fields.peakRx = std::max(fields.peakRx, sample.rx);
  fields.peakTx = std::max(fields.peakTx, sample.tx);
  fields.sessionBytes += sample.rx + sample.tx;
  shift(fields.rxHistory, sample.rx);
  shift(fields.txHistory, sample.tx);
  emit changed();
}

void LiveController::_onWindowShown(bool shown) {
  if (shown)
    _resume();
  else
    _unsubscribe();
}

// A new timer first fires after 5 s, so usage is fetched at once, even when a hidden window made
// _subscribe return early.
void LiveController::_resume() {
  _subscribe();
  ErrorHooks::spawn(refreshUsage());
}

QCoro::Task<> LiveController::_askHasMobile() {
  QPointer<LiveController> self(this);
  const bool has = co_await MeterChannel::hasMobileData();
  // `hasMobile` starts false, so a "no" at the start notifies nobody.
  if (!self || has == fields.hasMobile) co_return;
  fields.hasMobile = has;
  emit changed();
}
