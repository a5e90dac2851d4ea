/*
 * Turns the App's requests into host method calls and passes the host's own calls to the
 * receivers. Requests await _call() and convert its value, where null stands for no host, an error
 * or a missing handler; clearUsage() uses _reply() because it needs the error text. The attached
 * messenger, the held commands and the shared mobile data answer live in one ChannelState.
 * attach() and _listenToNative() may come in either order, since the later one installs the host
 * call handler. The live stream moves along with the messenger.
 */
#include "app/core/meter_channel.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

#include "app/core/app_log.h"
#include "app/core/error_hooks.h"
#include "app/core/format.h"
#include "engine/meter_protocol.h"
#include "engine/method_channel.h"

namespace {

namespace method = meter_protocol::method;
namespace arg = meter_protocol::arg;

// Bounds the queue of early commands: the eighth is still kept, a ninth is dropped.
constexpr qsizetype kMaxHeldCommands = 8;

struct ChannelState {
  engine::BinaryMessenger* messenger = nullptr;
  // Stays set across detach(), so that the next attach() installs the handler again.
  bool listeningToNative = false;
  // Commands that came before anyone received them (a desktop action that started the program), and
  // whether a receiver was ever set: after the first one, a command without a receiver is dropped.
  QList<std::pair<QString, std::int64_t>> heldCommands;
  bool commandReceiverSeen = false;
  // The current host's answer, finished or still under way; empty until someone asks.
  std::optional<QFuture<bool>> mobileData;
};

ChannelState& channelState() {
  static ChannelState state;
  return state;
}

std::int64_t counter(const engine::Map& map, std::string_view key) {
  const engine::Value* value = map.find(key);
  if (!value || !value->isNumber()) throw MalformedReply("a day's usage lacks the number \"" + std::string(key) + "\"");
  return value->intOr(0);
}

// The reference points into `value`, so the reply must stay alive while the map is read.
const engine::Map& requireMap(const engine::Value& value, const char* what) {
  if (!value.isMap()) throw MalformedReply(std::string(what) + " is not a map");
  return *value.asMap();
}

// Sends width and height, not the right and bottom edges: a rectangle from (10, 20) to (40, 60)
// becomes 10, 20, 30, 40.
engine::Value anchorValue(const QRectF& r) { return engine::List{r.left(), r.top(), r.width(), r.height()}; }

void handleHostCall(const engine::MethodCall& call) {
  // Arguments that are not a map become an empty one, so the config and updater receivers are
  // still called.
  const engine::Map args = call.arguments.isMap() ? *call.arguments.asMap() : engine::Map{};
  namespace hostCall = meter_protocol::hostCall;
  if (call.method == hostCall::command) {
    const engine::Value& name = call.arguments[arg::name];
    if (!name.isString()) return;
    // A missing or non-numeric argument counts as 0, whereas a command without a text name is
    // dropped above.
    const std::int64_t number = call.arguments[arg::commandArg].intOr(0);
    ChannelState& state = channelState();
    if (MeterChannel::onCommand)
      MeterChannel::onCommand(name.toQString(), number);
    else if (!state.commandReceiverSeen && state.heldCommands.size() < kMaxHeldCommands)
      state.heldCommands.append({name.toQString(), number});
  } else if (call.method == hostCall::meterConfig) {
    if (MeterChannel::onConfig) MeterChannel::onConfig(args);
  } else if (call.method == hostCall::updater) {
    if (MeterChannel::onUpdater) MeterChannel::onUpdater(args);
  } else if (call.method == hostCall::panel) {
    const bool* available = call.arguments[meter_protocol::panel::available].asBool();
    if (available && MeterChannel::onPanel) MeterChannel::onPanel(*available);
  }
}

void installHostCallHandler() {
  auto* messenger = channelState().messenger;
  if (!messenger) return;
  engine::MethodChannel(*messenger, MeterChannel::channelName)
      .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
        ErrorHooks::guard([&call] { handleHostCall(call); });
        // The host gets the same empty success for a handled method, an unknown one and a command
        // nobody received.
        result.success();
      });
}

// Logs only replies of kind error; a method without a handler passes silently.
void logFailure(const std::string& method, const engine::MethodReply& reply) {
  if (reply.kind == engine::MethodReply::Kind::error)
    AppLog::instance().w(QStringLiteral("Host call %1 failed: %2 %3")
                             .arg(QString::fromStdString(method), QString::fromStdString(reply.code),
                                  QString::fromStdString(reply.message)));
}

// Runs apart from the callers of hasMobileData(), which wait on this promise's future. The shared
// pointer parameter lives in the coroutine frame and keeps the promise alive until the answer
// comes.
QCoro::Task<> answerHasMobileData(std::shared_ptr<QPromise<bool>> promise) {
  bool has = false;
  try {
    has = (co_await MeterChannel::_call(method::hasMobileData)).boolOr(false);
  } catch (...) {
  }
  // Reached after a failure too, with false: a future finished without a result would leave the
  // waiting callers nothing to read.
  promise->addResult(has);
  promise->finish();
}

}  // namespace

// The messenger is stored before the handler is installed, because installHostCallHandler() reads
// it from the state. Dropping the remembered answer makes hasMobileData() ask the new host.
void MeterChannel::attach(engine::BinaryMessenger& messenger) {
  ChannelState& state = channelState();
  state.messenger = &messenger;
  state.mobileData.reset();
  if (state.listeningToNative) installHostCallHandler();
  liveStream().attach(&messenger);
}

// Receivers and listeningToNative are kept, but commandReceiverSeen is reset, so commands can be
// held again while no receiver is set. Live listeners stay on the stream and resume with the next
// attach().
void MeterChannel::detach() {
  channelState().messenger = nullptr;
  channelState().heldCommands.clear();
  channelState().commandReceiverSeen = false;
  channelState().mobileData.reset();
  liveStream().attach(nullptr);
}

// `method` is taken by value so that it survives the suspension and can still be named in the log.
QCoro::Task<std::optional<engine::MethodReply>> MeterChannel::_reply(std::string method, engine::Value arguments) {
  auto* messenger = channelState().messenger;
  if (!messenger) co_return std::nullopt;
  const engine::MethodChannel channel(*messenger, channelName);
  engine::MethodReply reply = co_await channel.call(method, std::move(arguments));
  logFailure(method, reply);
  co_return reply;
}

// The same steps as `_reply` rather than a call to it: every host call goes through here, and one
// coroutine frame per call is enough.
QCoro::Task<engine::Value> MeterChannel::_call(std::string method, engine::Value arguments) {
  auto* messenger = channelState().messenger;
  if (!messenger) co_return engine::Value();
  const engine::MethodChannel channel(*messenger, channelName);
  engine::MethodReply reply = co_await channel.call(method, std::move(arguments));
  logFailure(method, reply);
  co_return reply.isSuccess() ? std::move(reply.value) : engine::Value();
}

// Arguments are built before the co_await that sends them: g++ 12 rejects string literals in braced
// initialisers inside a co_await expression.

QCoro::Task<bool> MeterChannel::start() { co_return (co_await _call(method::startMeter)).boolOr(false); }

QCoro::Task<> MeterChannel::stop() { co_await _call(method::stopMeter); }

QCoro::Task<bool> MeterChannel::isRunning() { co_return (co_await _call(method::isMeterRunning)).boolOr(false); }

QCoro::Task<> MeterChannel::setConfig(engine::Map config) { co_await _call(method::setConfig, std::move(config)); }

QCoro::Task<DailyUsage> MeterChannel::today() {
  const engine::Value reply = co_await _call(method::getToday);
  // Null gives zeros under today's key; any other reply that is not a map throws in requireMap().
  if (reply.isNull()) co_return DailyUsage{.day = dayKey()};
  co_return DailyUsage::fromMap(requireMap(reply, "today's usage"));
}

QCoro::Task<std::vector<DailyUsage>> MeterChannel::usage(QDate from, QDate to) {
  engine::Map range;
  range.appendNew(arg::from, from.toString(QStringLiteral("yyyy-MM-dd")));
  range.appendNew(arg::to, to.toString(QStringLiteral("yyyy-MM-dd")));
  const engine::Value reply = co_await _call(method::getUsage, std::move(range));
  std::vector<DailyUsage> days;
  if (reply.isNull()) co_return days;
  if (!reply.isList()) throw MalformedReply("the usage reply is not a list");
  // One malformed day fails the whole call, so a caller never gets a list with a day silently left
  // out.
  for (const engine::Value& day : *reply.asList())
    days.push_back(DailyUsage::fromMap(requireMap(day, "a day's usage")));
  co_return days;
}

QCoro::Task<std::optional<QString>> MeterChannel::clearUsage() {
  const std::optional<engine::MethodReply> reply = co_await _reply(method::clearUsage);
  // Only a success carrying true counts as cleared. A success with false, a missing handler and an
  // error without a message all end in the fixed text below.
  if (reply && reply->isSuccess() && reply->value.boolOr(false)) co_return std::nullopt;
  if (reply && reply->kind == engine::MethodReply::Kind::error && !reply->message.empty())
    co_return QString::fromStdString(reply->message);
  co_return QStringLiteral("the meter did not answer");
}

QCoro::Task<bool> MeterChannel::launchAtLogin() { co_return (co_await _call(method::getLaunchAtLogin)).boolOr(false); }

QCoro::Task<bool> MeterChannel::setLaunchAtLogin(bool enabled) {
  engine::Map args{{arg::enabled, enabled}};
  co_return (co_await _call(method::setLaunchAtLogin, std::move(args))).boolOr(false);
}

QCoro::Task<engine::Map> MeterChannel::deviceInfo() {
  // A thrown failure and a reply that is not a map both end in the empty map.
  try {
    const engine::Value reply = co_await _call(method::getDeviceInfo);
    if (const engine::Map* info = reply.asMap()) co_return *info;
  } catch (...) {
  }
  co_return engine::Map{};
}

QCoro::Task<QString> MeterChannel::nativeLogs() {
  try {
    co_return (co_await _call(method::getNativeLogs)).toQString();
  } catch (...) {
    co_return QString();
  }
}

QCoro::Task<bool> MeterChannel::hasMobileData() {
  ChannelState& state = channelState();
  if (!state.mobileData) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Stored before the call is spawned, so a second caller arriving meanwhile finds the future
    // and sends no second call.
    state.mobileData = promise->future();
    ErrorHooks::spawn(answerHasMobileData(promise));
  }
  // A copy, since attach() or detach() may reset the stored future while this coroutine waits.
  const QFuture<bool> answer = *state.mobileData;
  co_return co_await answer;
}

QCoro::Task<QString> MeterChannel::networkType() {
  co_return QString::fromStdString((co_await _call(method::getNetworkType)).stringOr("other"));
}

PlanState PlanState::fromMap(const engine::Map& map) {
  namespace c = meter_protocol::config;
  namespace p = meter_protocol::plan;
  const auto value = [&](const char* key) {
    const engine::Value* v = map.find(key);
    return v ? *v : engine::Value();
  };
  const auto day = [&](const char* key) {
    // A missing or badly written date parses to an invalid QDate, which makes active() false.
    return QDate::fromString(QString::fromStdString(value(key).stringOr("")), QStringLiteral("yyyy-MM-dd"));
  };
  PlanState plan{value(c::planBytes).intOr(0), day(p::cycleStart), day(p::cycleEnd), value(p::used).intOr(0),
                 int(value(p::level).intOr(0))};
  // An unusable plan is reset as a whole: with planBytes 1000 and used 400 but no cycle end, the
  // result is all defaults, not 400 used bytes of no plan. A missing used or level alone reads as
  // 0 and keeps the plan.
  return plan.active() ? plan : PlanState{};
}

QCoro::Task<PlanState> MeterChannel::plan() {
  const engine::Value reply = co_await _call(method::getPlan);
  const engine::Map* map = reply.asMap();
  co_return map ? PlanState::fromMap(*map) : PlanState{};
}

QCoro::Task<bool> MeterChannel::panelAvailable() {
  const engine::Value reply = co_await _call(method::getPanel);
  co_return reply[meter_protocol::panel::available].boolOr(true);
}

QCoro::Task<bool> MeterChannel::shareText(QString text, std::optional<QRectF> anchor) {
  engine::Map args{{arg::text, text}, {arg::subject, "Tavelin"}, {arg::title, "Share Tavelin"}};
  if (anchor) args.set(arg::anchor, anchorValue(*anchor));
  co_return (co_await _call(method::shareText, std::move(args))).boolOr(false);
}

QCoro::Task<bool> MeterChannel::shareImage(QByteArray png, std::optional<QRectF> anchor, QString name, QString text,
                                           QString title) {
  engine::Map args{
      {arg::png, engine::Bytes(png.begin(), png.end())}, {arg::name, name}, {arg::text, text}, {arg::title, title}};
  if (anchor) args.set(arg::anchor, anchorValue(*anchor));
  co_return (co_await _call(method::shareImage, std::move(args))).boolOr(false);
}

QCoro::Task<std::optional<engine::Map>> MeterChannel::updaterState() {
  const engine::Value reply = co_await _call(method::updaterState);
  // An empty map still counts as a state; a reply that is not a map gives none.
  if (const engine::Map* state = reply.asMap()) co_return *state;
  co_return std::nullopt;
}

QCoro::Task<> MeterChannel::checkForUpdates() { co_await _call(method::checkForUpdates); }

LiveStream& MeterChannel::liveStream() {
  // Never destroyed: subscriptions held by long-lived objects may outlast static destruction.
  static auto* stream = new LiveStream;
  return *stream;
}

void MeterChannel::setCommandReceiver(CommandReceiver receiver) {
  ChannelState& state = channelState();
  onCommand = std::move(receiver);
  // Clearing the receiver leaves commandReceiverSeen as it was, so it does not start the holding
  // of commands again.
  if (!onCommand) return;
  state.commandReceiverSeen = true;
  // The queue is emptied before the first command runs, so each is handed out once even if the
  // receiver calls setCommandReceiver() again.
  const auto held = std::exchange(state.heldCommands, {});
  for (const auto& [name, arg] : held) ErrorHooks::guard([&] { onCommand(name, arg); });
}

void MeterChannel::_listenToNative() {
  ChannelState& state = channelState();
  if (state.listeningToNative) return;
  // Remembered even without a messenger; attach() then installs the handler.
  state.listeningToNative = true;
  installHostCallHandler();
}

// Never deleted, like the live stream, so references to the flag stay valid during static
// destruction.
ObservableFlag& MeterChannel::trayShown() {
  static auto* shown = new ObservableFlag(true);
  return *shown;
}

ObservableFlag& MeterChannel::taskbarShown() {
  static auto* shown = new ObservableFlag(false);
  return *shown;
}

DailyUsage DailyUsage::fromMap(const engine::Map& map) {
  const engine::Value* day = map.find("day");
  if (!day || !day->isString()) throw MalformedReply("a day's usage lacks the text \"day\"");
  // Braced initialisers run left to right, so the exception names the first bad counter: without
  // "wifiTx" and "mobileRx" it names "wifiTx".
  return {day->toQString(), counter(map, "wifiRx"), counter(map, "wifiTx"), counter(map, "mobileRx"),
          counter(map, "mobileTx")};
}
