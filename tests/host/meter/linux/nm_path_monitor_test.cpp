/*
 * Tests the path read from NetworkManager's D-Bus properties, against a fake service on a private
 * bus. The fixture publishes three active connections with one device each, and the tests change
 * the manager's properties to switch between them. The first test reads the path directly after
 * each change; the second lets a monitor follow the changes, including the service leaving and
 * returning, and checks the order of its reports.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDBusObjectPath>

#include "host/meter/linux/nm_path_monitor.h"
#include "tests/host/meter/linux/path_recorder.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/fake_dbus_service.h"
#include "tests/support/linux/private_bus.h"

namespace {

const QString root = "/org/freedesktop/NetworkManager";
const QString manager = "org.freedesktop.NetworkManager";
const QString device = "org.freedesktop.NetworkManager.Device";

// Wrapped in QDBusObjectPath so that the value travels as a D-Bus object path and not as a plain
// string.
QVariant objectPath(const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); }

// NetworkManager on a private bus, connected over Wi-Fi through wlan0, with a modem and a wired card
// beside it.
class NetworkManagerPathMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.isRunning());
    startNetworkManager();
    client = bus.connect("client");
  }

  // Also called in the middle of a test to bring the service back, so it sets every property anew
  // on a new fake.
  void startNetworkManager() {
    nm = std::make_unique<FakeDBusService>(bus.connect("nm"), manager, root);
    nm->setProperty(root, manager, "State", 70u);
    nm->setProperty(root, manager, "Connectivity", 4u);
    nm->setProperty(root, manager, "Metered", 4u);  // guess-no
    nm->setProperty(root, manager, "PrimaryConnection", objectPath(root + "/ActiveConnection/1"));
    addConnection(1, 3, 2, "wlan0", "wlan0");
    addConnection(2, 4, 8, "cdc-wdm0", "wwan0");
    addConnection(3, 5, 1, "enp3s0", "enp3s0");
  }

  // Builds the chain a reader follows from PrimaryConnection: the active connection lists its
  // device, and the device gives type and names. For the modem the two names differ, cdc-wdm0 and
  // wwan0, and the path must carry ipName, where the traffic flows.
  void addConnection(int connection, int deviceNumber, unsigned type, const QString& name, const QString& ipName) {
    const QString devicePath = root + "/Devices/" + QString::number(deviceNumber);
    nm->setProperty(root + "/ActiveConnection/" + QString::number(connection),
                    "org.freedesktop.NetworkManager.Connection.Active", "Devices",
                    QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(devicePath)}));
    nm->setProperty(devicePath, device, "DeviceType", type);
    nm->setProperty(devicePath, device, "Interface", name);
    nm->setProperty(devicePath, device, "IpInterface", ipName);
  }

  PrivateBus bus;
  std::unique_ptr<FakeDBusService> nm;
  // QDBusConnection has no default constructor, so this begins as an unconnected one until SetUp
  // assigns the client.
  QDBusConnection client{QString()};
};

TEST_F(NetworkManagerPathMonitorTest, ReadsTheStateMeteringAndPrimaryDevice) {
  const auto wifi = pathOver("wlan0", true, false, false);
  EXPECT_TRUE(readNetworkManagerPath(client) == wifi);
  EXPECT_TRUE(NetworkManagerPathMonitor::isRunning(client));

  // Each step changes one property and keeps the earlier ones. Metered is still 3 when the modem
  // becomes primary, so that path is expensive until the next step sets 2. State 50 gives no path
  // although a primary connection is still set, and 70 brings the wired path back. Without a
  // primary connection the path counts as connected but names no interface.
  const struct {
    const char* what;
    const char* property;
    QVariant value;
    NetworkPath path;
  } steps[] = {
      {"metered by the user", "Metered", 1u, pathOver("wlan0", true, false, false, true)},
      {"guessed metered", "Metered", 3u, pathOver("wlan0", true, false, false, true)},
      {"modem, its traffic on wwan0", "PrimaryConnection", objectPath(root + "/ActiveConnection/2"),
       pathOver("wwan0", false, false, true, true)},
      {"not metered", "Metered", 2u, pathOver("wwan0", false, false, true)},
      {"wired", "PrimaryConnection", objectPath(root + "/ActiveConnection/3"), pathOver("enp3s0", false, true, false)},
      {"behind a portal", "State", 60u, pathOver("enp3s0", false, true, false)},
      {"only local addresses", "State", 50u, NetworkPath{}},
      {"connected again", "State", 70u, pathOver("enp3s0", false, true, false)},
      {"no primary connection", "PrimaryConnection", objectPath("/"),
       NetworkPath{true, false, false, false, false, {}}},
  };
  for (const auto& step : steps) {
    nm->setProperty(root, manager, step.property, step.value);
    EXPECT_TRUE(readNetworkManagerPath(client) == step.path) << step.what;
  }
}

TEST_F(NetworkManagerPathMonitorTest, ReportsChangesNetworkManagerAnnounces) {
  SerialQueue queue("test.path");
  PathRecorder recorder(queue);
  NetworkManagerPathMonitor monitor(client);
  monitor.start(recorder.handler(), queue);
  const auto wifi = pathOver("wlan0", true, false, false);
  // The first report has to arrive before anything changes; otherwise the first reading could
  // already be the metered one and the plain Wi-Fi path would never be reported.
  ASSERT_TRUE(runUntil([&] { return recorder.last(wifi); }));

  nm->changeProperty(root, manager, "Metered", 1u);
  const auto meteredWifi = pathOver("wlan0", true, false, false, true);
  EXPECT_TRUE(runUntil([&] { return recorder.last(meteredWifi); }));
  EXPECT_TRUE(monitor.currentPath() == meteredWifi);

  // A change of something the path does not show is no change of the path.
  nm->changeProperty(root, manager, "Connectivity", 3u);
  // Undoes the metering so that there is a report to wait for. Had the Connectivity change caused
  // one, it would repeat the metered path and fail the check for repeats below.
  nm->changeProperty(root, manager, "Metered", 2u);
  EXPECT_TRUE(runUntil([&] { return recorder.last(wifi); }));

  // NetworkManager goes away without a word, and comes back with another connection.
  nm.reset();
  EXPECT_TRUE(runUntil([&] { return recorder.last(NetworkPath{}); }));
  startNetworkManager();
  // startNetworkManager has just made connection 1 primary again, so the monitor may briefly see
  // Wi-Fi before the wired path.
  nm->setProperty(root, manager, "PrimaryConnection", objectPath(root + "/ActiveConnection/3"));
  EXPECT_TRUE(runUntil([&] { return recorder.last(pathOver("enp3s0", false, true, false)); }));

  drainEvents(200);
  const std::vector<NetworkPath> reports = recorder.all();
  EXPECT_TRUE(eachReportIsAChange(reports));
  // Every announced change is reported, in order. A service that is coming or going may also be read
  // while half set up, so other reports may lie in between.
  const std::vector<NetworkPath> announced{wifi, meteredWifi, wifi, NetworkPath{},
                                           pathOver("enp3s0", false, true, false)};
  // Looks for the announced paths as a subsequence of the reports. Each search starts behind the
  // previous match, so the second wifi must be a separate report after meteredWifi.
  auto next = reports.begin();
  for (const NetworkPath& path : announced) {
    next = std::find(next, reports.end(), path);
    // Must stop the test here, because the end iterator may not be advanced.
    ASSERT_NE(next, reports.end()) << "a change was not reported, or came out of order";
    ++next;
  }
  // Extra reports are allowed in between but not at the end: the monitor must settle on the wired
  // path.
  EXPECT_TRUE(reports.back() == announced.back());
  EXPECT_TRUE(recorder.onQueue());
}

}  // namespace
