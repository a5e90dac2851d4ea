// The data plan's warnings as the desktop sees them: a stand-in notification service on a private
// bus records each Notify call. The notifier alone (the click that opens Data Usage, the tray's
// message when no service answers), and as root the whole host on real traffic: a network namespace
// of the test's own whose mobile interface receives TCP data against a 10 MB plan, across a restart
// of the meter, with exactly the three warnings arriving in order.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/method_channel.h"
#include "engine/preferences_store.h"
#include "host/menubar/plan_text.h"
#include "host/meter/linux/desktop_notifier.h"
#include "host/meter/meter_plugin.h"
#include "host/metering/usage_store.h"
#include "tests/host/meter/fakes.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/fake_dbus_service.h"
#include "tests/support/linux/private_bus.h"

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// A notification service that answers Notify with rising ids and keeps what it was sent.
class FakeNotifications {
 public:
  struct Shown {
    QString app, summary, body;
    QStringList actions;
  };

  explicit FakeNotifications(QDBusConnection bus) : fake(std::move(bus), service, path) {
    fake.setMethod(service, "Notify", [this](const QDBusMessage& call) {
      const QVariantList a = call.arguments();
      std::lock_guard hold(lock);
      shown.push_back({a.value(0).toString(), a.value(3).toString(), a.value(4).toString(), a.value(5).toStringList()});
      return FakeDBusService::Answer{{uint(shown.size())}, {}};
    });
  }
  std::vector<Shown> received() const {
    std::lock_guard hold(lock);
    return shown;
  }
  void click(uint id, const QString& action) { fake.emitSignal(path, service, "ActionInvoked", {id, action}); }

 private:
  FakeDBusService fake;
  mutable std::mutex lock;
  std::vector<Shown> shown;
};

struct Hooked {
  int opened = 0;
  std::vector<QString> fallbacks;
  std::vector<QString> logged;

  PlanNotifier::Hooks hooks() {
    return {[this] { ++opened; }, [this](const QString& summary, const QString&) { fallbacks.push_back(summary); },
            [this](const QString& line) { logged.push_back(line); }};
  }
};

TEST(DesktopNotifier, ShowsTheWarningAndItsClickOpensDataUsage) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  FakeNotifications notifications(bus.connect("notifications"));
  Hooked hooked;
  DesktopNotifier notifier(bus.connect("client"), hooked.hooks());
  notifier.notify("Data plan at 90\u00a0%", "You have used …");
  ASSERT_TRUE(runUntil([&] { return notifications.received().size() == 1; }));
  const auto shown = notifications.received().front();
  EXPECT_EQ(shown.app, "Tavelin");
  EXPECT_EQ(shown.summary, "Data plan at 90\u00a0%");
  EXPECT_EQ(shown.actions, (QStringList{"default", "Open Data Usage"}));
  drainEvents(100);  // the reply with the id

  notifications.click(7, "default");  // someone else's notification
  notifications.click(1, "other");
  drainEvents(200);
  EXPECT_EQ(hooked.opened, 0);
  notifications.click(1, "default");
  EXPECT_TRUE(runUntil([&] { return hooked.opened == 1; }));
  EXPECT_TRUE(hooked.fallbacks.empty());
}

TEST(DesktopNotifier, WithoutAServiceTheTrayShowsItAndOneLineIsLogged) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  Hooked hooked;
  DesktopNotifier notifier(bus.connect("client"), hooked.hooks());
  notifier.notify("Data plan used up", "You have used …");
  ASSERT_TRUE(runUntil([&] { return !hooked.fallbacks.empty(); }));
  EXPECT_EQ(hooked.fallbacks, std::vector<QString>{"Data plan used up"});
  EXPECT_EQ(hooked.logged.size(), 1u);
}

bool run(const QStringList& command) { return QProcess::execute(command.front(), command.mid(1)) == 0; }

int openNamespace(const QString& name) {
  return ::open(("/run/netns/" + name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
}

constexpr int port = 47931;
constexpr std::int64_t allowance = 10 << 20;  // 10 MB

// The meter runs in a namespace whose one interface, wwan0, is mobile; the sender lives in a peer
// namespace and pushes as many bytes as asked.
class PlanOnRealTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    const QString id = QString::number(getpid());
    meterSide = "tvp-meter-" + id;
    senderSide = "tvp-send-" + id;
    const QString a = "tpa" + id, b = "tpb" + id;
    ASSERT_TRUE(run({"ip", "netns", "add", meterSide}));
    ASSERT_TRUE(run({"ip", "netns", "add", senderSide}));
    ASSERT_TRUE(run({"ip", "link", "add", a, "type", "veth", "peer", "name", b}));
    ASSERT_TRUE(run({"ip", "link", "set", a, "netns", meterSide, "name", "wwan0"}));
    ASSERT_TRUE(run({"ip", "link", "set", b, "netns", senderSide, "name", "wwan0"}));
    const auto in = [](const QString& ns, QStringList command) {
      return run(QStringList{"ip", "netns", "exec", ns} + command);
    };
    ASSERT_TRUE(in(meterSide, {"ip", "addr", "add", "10.214.0.1/24", "dev", "wwan0"}));
    ASSERT_TRUE(in(senderSide, {"ip", "addr", "add", "10.214.0.2/24", "dev", "wwan0"}));
    for (const QString& ns : {meterSide, senderSide}) {
      ASSERT_TRUE(in(ns, {"sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1"}));
      ASSERT_TRUE(in(ns, {"ip", "link", "set", "wwan0", "up"}));
      ASSERT_TRUE(in(ns, {"ip", "link", "set", "lo", "up"}));
    }
    // The bus connections are made here, before the move: the daemon's socket may be an abstract
    // one, which lives in the namespace it was made in.
    ASSERT_TRUE(bus.isRunning());
    notifications.emplace(bus.connect("notifications"));
    notifier.emplace(bus.connect("tavelin"), PlanNotifier::Hooks{});
    home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = openNamespace(meterSide);
    ASSERT_EQ(setns(target, CLONE_NEWNET), 0);
    ::close(target);
    startServer();
  }

  void TearDown() override {
    stop = true;
    if (server.joinable()) server.join();
    if (home >= 0) {
      setns(home, CLONE_NEWNET);
      ::close(home);
    }
    run({"ip", "netns", "del", meterSide});
    run({"ip", "netns", "del", senderSide});
  }

  // A server in the sender's namespace that sends each client the number of bytes it asks for.
  void startServer() {
    std::atomic<bool> listening = false;
    server = std::thread([this, &listening] {
      const int ns = openNamespace(senderSide);
      if (setns(ns, CLONE_NEWNET) != 0) return;
      ::close(ns);
      const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      sockaddr_in address{AF_INET, htons(port), {}, {}};
      inet_pton(AF_INET, "10.214.0.2", &address.sin_addr);
      bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
      listen(socket, 4);
      timeval timeout{0, 200000};
      setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      listening = true;
      const std::vector<char> chunk(65536, 0);
      while (!stop) {
        const int peer = accept(socket, nullptr, nullptr);
        if (peer < 0) continue;
        std::int64_t wanted = 0;
        if (recv(peer, &wanted, sizeof wanted, MSG_WAITALL) == sizeof wanted) {
          for (std::int64_t sent = 0; sent < wanted;) {
            const ssize_t n =
                send(peer, chunk.data(), size_t(std::min<std::int64_t>(65536, wanted - sent)), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
          }
        }
        ::close(peer);
      }
      ::close(socket);
    });
    ASSERT_TRUE(runUntil([&] { return listening.load(); }));
  }

  // Receives `bytes` from the sender over wwan0.
  static void receive(std::int64_t bytes) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{AF_INET, htons(port), {}, {}};
    inet_pton(AF_INET, "10.214.0.2", &address.sin_addr);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(client, &bytes, sizeof bytes, 0), ssize_t(sizeof bytes));
    std::vector<char> buffer(65536);
    std::int64_t got = 0;
    for (ssize_t n; (n = recv(client, buffer.data(), buffer.size(), 0)) > 0;) got += n;
    ::close(client);
    ASSERT_EQ(got, bytes);
  }

  // A meter as the host makes it, on the real counters of this namespace, its warnings going to the
  // desktop notifier with the host's texts.
  std::unique_ptr<MeterPlugin> startMeter(engine::BinaryMessenger& messenger) {
    MeterPlugin::Services services;
    services.uptime = TrafficCounters::uptime;
    services.now = [] { return QDateTime::currentDateTime(); };
    services.readCounters = TrafficCounters::readMac;
    services.store = &store;
    services.menuBar = &menuBar;
    services.prefs = &prefs;
    services.warnPlan = [this](const PlanStatus& status) {
      const PlanText::Warning warning = PlanText::warning(status);
      notifier->notify(warning.summary, warning.body);
    };
    auto meter = std::make_unique<MeterPlugin>(messenger, std::move(services));
    meter->start();
    return meter;
  }

  // A usage sample as the App's refresh asks for one; its plan check follows on the main thread.
  static void sample(engine::BinaryMessenger& app) {
    bool answered = false;
    engine::MethodChannel(app, "qor/meter").invokeMethod("getToday", {}, [&](const engine::MethodReply&) {
      answered = true;
    });
    ASSERT_TRUE(runUntil([&] { return answered; }, 10000));
    drainEvents(300);  // the check's outcome and the Notify reply
  }

  std::vector<QString> summaries() const {
    std::vector<QString> all;
    for (const auto& shown : notifications->received()) all.push_back(shown.summary);
    return all;
  }

  QString meterSide, senderSide;
  int home = -1;
  std::atomic<bool> stop = false;
  std::thread server;
  PrivateBus bus;
  std::optional<FakeNotifications> notifications;
  std::optional<DesktopNotifier> notifier;
  QTemporaryDir dir;
  engine::PreferencesStore prefs{dir.filePath("host.json")};
  UsageStore store{dir.filePath("usage.sqlite")};
  RecordingMenuBar menuBar;
};

TEST_F(PlanOnRealTraffic, GivesTheThreeWarningsInOrderOnceEach) {
  prefs.set("meter.planBytes", allowance);
  prefs.set("meter.planResetDay", 1);
  prefs.set("meter.planScope", "mobile");
  auto [host, app] = engine::BinaryMessenger::createPair();
  auto meter = startMeter(*host);
  sample(*app);  // the baseline
  // What the meter books is what wwan0 moved: the payload and a little for headers and acks (the
  // veth's large segments keep that well under 1 %).
  receive(8'200'000);  // ≈ 78 %
  sample(*app);
  EXPECT_EQ(summaries(), std::vector<QString>{"Data plan at 75\u00a0%"});

  meter.reset();  // a restart: the record in the usage file keeps 75 % given
  meter = startMeter(*host);
  sample(*app);
  sample(*app);
  EXPECT_EQ(summaries().size(), 1u);

  receive(1'400'000);  // ≈ 92 %
  sample(*app);
  receive(1'400'000);  // ≈ 105 %
  sample(*app);
  sample(*app);
  EXPECT_EQ(summaries(),
            (std::vector<QString>{"Data plan at 75\u00a0%", "Data plan at 90\u00a0%", "Data plan used up"}));
  for (const auto& shown : notifications->received())
    std::printf("%s | %s\n", qPrintable(shown.summary), qPrintable(shown.body));
  ASSERT_FALSE(menuBar.plans.empty());
  ASSERT_TRUE(menuBar.plans.back());
  EXPECT_EQ(menuBar.plans.back()->level, 100);
  EXPECT_EQ(menuBar.plans.back()->plan.bytes, allowance);
}

}  // namespace
