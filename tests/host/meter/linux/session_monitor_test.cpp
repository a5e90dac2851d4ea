/*
 * Drives DBusSessionMonitor with fake screen saver and logind services on two private buses, and
 * checks what it tells its handlers and its log. A test starts the services it wants, builds a
 * monitor on a connection to each bus and calls start with handlers that append to a Heard. It
 * then changes a service, runs the event loop until the reports arrive and compares the lists.
 * Where services take part, they are up before start, and the loop runs before the first signal so
 * that the monitor can read the initial state.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include "host/meter/linux/session_monitor_linux.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/fake_dbus_service.h"
#include "tests/support/linux/private_bus.h"

namespace {

const QString screenSaver = "org.freedesktop.ScreenSaver";
const QString screenSaverPath = "/org/freedesktop/ScreenSaver";
const QString gnomeScreenSaver = "org.gnome.ScreenSaver";
const QString gnomeScreenSaverPath = "/org/gnome/ScreenSaver";
const QString login = "org.freedesktop.login1";
const QString loginPath = "/org/freedesktop/login1";
const QString sessionInterface = "org.freedesktop.login1.Session";
// Both ways of finding the session in the fake logind, by process and by the user's display, lead
// to this one object.
const QString ownSession = loginPath + "/session/_32";
// Handed to the monitor and checked by the fake logind, so the lookup does not depend on the real
// process id of the test.
constexpr pid_t ownPid = 4242;

}  // namespace

// logind's "(so)": a session's id and object path.
struct DisplaySession {
  QString id;
  QDBusObjectPath path;
};
// Lets the struct travel in a QVariant. The macro has to stand at global scope, which is why the
// struct and its operators sit between the two anonymous namespaces.
Q_DECLARE_METATYPE(DisplaySession)

QDBusArgument& operator<<(QDBusArgument& argument, const DisplaySession& session) {
  argument.beginStructure();
  argument << session.id << session.path;
  argument.endStructure();
  return argument;
}

// Reads the fields in the order they were written. qDBusRegisterMetaType needs both operators,
// even though these tests only send the type.
const QDBusArgument& operator>>(const QDBusArgument& argument, DisplaySession& session) {
  argument.beginStructure();
  argument >> session.id >> session.path;
  argument.endStructure();
  return argument;
}

namespace {

// What the handlers heard, in order: "asleep" and "awake" for the displays, "inactive" and "active"
// for the session. The two come over different buses, so only the order within each is known.
struct Heard {
  QStringList displays;
  QStringList session;
  // Once false it stays false, so a single call on another thread is still seen at the end of the
  // test.
  bool allOnMainThread = true;

  // The handlers keep a pointer to this object, so it must stay in place and outlive the monitor
  // that calls them.
  SessionMonitor::Handlers handlers() {
    return {[this](bool asleep) { note(displays, asleep ? "asleep" : "awake"); },
            [this](bool inactive) { note(session, inactive ? "inactive" : "active"); }};
  }
  void note(QStringList& events, const QString& event) {
    events << event;
    allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
  }
  // Waiting on the sum lets a test wait for both buses without assuming which one reports first.
  qsizetype count() const { return displays.size() + session.size(); }
};

// Both buses are private ones here; the system bus's services and the user's run side by side.
class SessionMonitorTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a bus that
  // did not start.
  void SetUp() override { ASSERT_TRUE(userBus.isRunning() && systemBus.isRunning()); }

  void startScreenSaver(bool active) { saver = screenSaverService(active, screenSaver, screenSaverPath); }
  std::unique_ptr<FakeDBusService> screenSaverService(bool active, const QString& name, const QString& path) {
    auto service = std::make_unique<FakeDBusService>(userBus.connect(name), name, path);
    // The answer is fixed when the service is made: signals emitted later do not change what
    // GetActive returns.
    service->setMethod(name, "GetActive", [active](const QDBusMessage&) {
      return FakeDBusService::Answer{{active}, {}};
    });
    return service;
  }
  // logind, with the session of process `ownPid` or, when `sessionOfPid` is false, only the user's
  // graphical session.
  void startLogind(bool active, bool sessionOfPid = true) {
    logind = std::make_unique<FakeDBusService>(systemBus.connect("logind"), login, loginPath);
    const QString manager = "org.freedesktop.login1.Manager";
    logind->setMethod(manager, "GetSessionByPID", [sessionOfPid](const QDBusMessage& call) {
      // A call without arguments reads as process 0, which is not ownPid, and gets the error as
      // well.
      if (sessionOfPid && call.arguments().value(0).toUInt() == ownPid)
        return FakeDBusService::Answer{{QVariant::fromValue(QDBusObjectPath(ownSession))}, {}};
      return FakeDBusService::Answer{{}, "PID does not belong to any known session"};
    });
    // Answers for whatever process is asked about, so the way through the user stays open when
    // GetSessionByPID fails.
    logind->setMethod(manager, "GetUserByPID", [](const QDBusMessage&) {
      return FakeDBusService::Answer{{QVariant::fromValue(QDBusObjectPath(loginPath + "/user/_1000"))}, {}};
    });
    // Must come before the property below is sent, since Qt can only marshal a custom type it has
    // registered. Registering again in a later test is harmless.
    qDBusRegisterMetaType<DisplaySession>();
    logind->setProperty(loginPath + "/user/_1000", "org.freedesktop.login1.User", "Display",
                        QVariant::fromValue(DisplaySession{"32", QDBusObjectPath(ownSession)}));
    logind->setProperty(ownSession, sessionInterface, "Active", active);
  }
  // Returns the monitor not yet started. It writes to the log by reference, so the list has to
  // outlive it.
  std::unique_ptr<DBusSessionMonitor> monitor(QStringList& log) {
    return std::make_unique<DBusSessionMonitor>(
        userBus.connect("user"), systemBus.connect("system"), [&log](const QString& line) { log << line; }, ownPid);
  }

  // Members are destroyed in reverse order, so the fake services go before the buses they are
  // connected to.
  PrivateBus userBus;
  PrivateBus systemBus;
  std::unique_ptr<FakeDBusService> saver;
  std::unique_ptr<FakeDBusService> logind;
  Heard heard;
  QStringList log;
};

// The initial state, awake and active, produces no report. Of the seven changes sent, only four
// count, two for each bus.
TEST_F(SessionMonitorTest, ReportsEachRealChangeOnTheMainThread) {
  startScreenSaver(false);
  startLogind(true);
  auto sessionMonitor = monitor(log);
  sessionMonitor->start(heard.handlers());
  // Gives the monitor time to find the services and read their state before the signals begin.
  drainEvents(100);

  saver->emitSignal(screenSaverPath, screenSaver, "ActiveChanged", {true});
  // The same value again: it must not add a second "asleep".
  saver->emitSignal(screenSaverPath, screenSaver, "ActiveChanged", {true});
  logind->changeProperty(ownSession, sessionInterface, "Active", false);
  // Another property of the same session; only "Active" matters.
  logind->changeProperty(ownSession, sessionInterface, "IdleHint", true);
  logind->changeProperty(ownSession, sessionInterface, "Active", true);
  saver->emitSignal(screenSaverPath, screenSaver, "ActiveChanged", {false});
  // Another session's change is not ours.
  logind->changeProperty(loginPath + "/session/_40", sessionInterface, "Active", false);

  EXPECT_TRUE(runUntil([&] { return heard.count() >= 4; }));
  // Four reports end the wait above, so this extra time lets a surplus one arrive and break the
  // comparisons below.
  drainEvents(200);
  EXPECT_EQ(heard.displays, (QStringList{"asleep", "awake"}));
  EXPECT_EQ(heard.session, (QStringList{"inactive", "active"}));
  EXPECT_TRUE(heard.allOnMainThread);
  EXPECT_EQ(log, QStringList{"Display sleep followed through org.freedesktop.ScreenSaver"});
}

// GNOME Shell announces the screen saver only under its own name; with both names on the bus, only
// GNOME's is followed, and the log says which one is.
TEST_F(SessionMonitorTest, FollowsGnomesScreenSaverBeforeTheFreedesktopOne) {
  struct Case {
    bool gnome, freedesktop;
    QString followed;
  };
  const Case cases[] = {
      {true, false, gnomeScreenSaver},
      {false, true, screenSaver},
      {true, true, gnomeScreenSaver},
  };
  // Services and monitor live for one round, which frees the bus names for the next. The monitor
  // is declared last and so goes first, before the lists it writes to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.followed.toStdString() + (c.gnome && c.freedesktop ? " (both)" : ""));
    auto gnome = c.gnome ? screenSaverService(false, gnomeScreenSaver, gnomeScreenSaverPath) : nullptr;
    auto freedesktop = c.freedesktop ? screenSaverService(false, screenSaver, screenSaverPath) : nullptr;
    QStringList lines;
    Heard displays;
    auto sessionMonitor = monitor(lines);
    sessionMonitor->start(displays.handlers());
    drainEvents(100);
    // Only the case with both names gets here. If the monitor listened to this service too, an
    // "asleep" would come from it too early.
    if (freedesktop && c.followed != screenSaver)
      freedesktop->emitSignal(screenSaverPath, screenSaver, "ActiveChanged", {true});
    FakeDBusService& followed = c.followed == screenSaver ? *freedesktop : *gnome;
    const QString path = c.followed == screenSaver ? screenSaverPath : gnomeScreenSaverPath;
    followed.emitSignal(path, c.followed, "ActiveChanged", {false});  // unchanged: not reported
    followed.emitSignal(path, c.followed, "ActiveChanged", {true});
    EXPECT_TRUE(runUntil([&] { return !displays.displays.isEmpty(); }));
    followed.emitSignal(path, c.followed, "ActiveChanged", {false});
    EXPECT_TRUE(runUntil([&] { return displays.displays.size() == 2; }));
    EXPECT_EQ(displays.displays, (QStringList{"asleep", "awake"}));
    // No logind runs in this test, so the log may hold a line about sessions too; only the first
    // line is compared.
    EXPECT_EQ(lines.value(0), "Display sleep followed through " + c.followed);
  }
}

// The process has no session of its own here, so the monitor has to go from GetUserByPID to the
// user's "Display" property to find one.
TEST_F(SessionMonitorTest, StartsFromTheStateFoundAndFollowsTheUsersDisplaySession) {
  startScreenSaver(true);
  startLogind(false, /*sessionOfPid=*/false);
  auto sessionMonitor = monitor(log);
  sessionMonitor->start(heard.handlers());
  // Nothing is reported from inside start.
  EXPECT_EQ(heard.count(), 0);
  // No signal has been sent: both reports come from the state read at start, which differs from
  // awake and active.
  EXPECT_TRUE(runUntil([&] { return heard.count() == 2; }));
  EXPECT_EQ(heard.displays, QStringList{"asleep"});
  EXPECT_EQ(heard.session, QStringList{"inactive"});

  logind->changeProperty(ownSession, sessionInterface, "Active", true);
  EXPECT_TRUE(runUntil([&] { return heard.count() == 3; }));
  EXPECT_EQ(heard.session, (QStringList{"inactive", "active"}));
}

// Both buses run but nobody owns a name on them, which gives other messages than a bus that cannot
// be reached.
TEST_F(SessionMonitorTest, MissingServicesAreLoggedOnceAndLeftOut) {
  auto sessionMonitor = monitor(log);
  sessionMonitor->start(heard.handlers());
  drainEvents(100);
  EXPECT_EQ(log, (QStringList{"Display sleep not followed: no screen saver on the session bus",
                              "Session switches not followed: logind is not running"}));
  EXPECT_EQ(heard.count(), 0);
}

// A QDBusConnection made from a name that was never opened is simply not connected. The log is
// compared without running the event loop, so both lines have to be written inside start.
TEST_F(SessionMonitorTest, AMissingBusIsLoggedOnce) {
  QStringList lines;
  DBusSessionMonitor sessionMonitor(
      QDBusConnection("never.connected"), QDBusConnection("never.connected"),
      [&](const QString& line) { lines << line; }, ownPid);
  sessionMonitor.start(heard.handlers());
  EXPECT_EQ(lines, (QStringList{"Display sleep not followed: no session bus",
                                "Session switches not followed: no system bus"}));
}

}  // namespace
