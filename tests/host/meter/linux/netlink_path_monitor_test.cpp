/*
 * Checks that the netlink monitor reports the path of the current default route as real routes and
 * links change in a private network namespace. Three veth pairs play a wired, a Wi-Fi and a mobile
 * interface. Each step runs one ip command, waits for the expected report and compares the
 * monitor's own current path with it. The steps build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "host/meter/linux/netlink_path_monitor.h"
#include "tests/host/meter/linux/network_namespace.h"
#include "tests/host/meter/linux/path_recorder.h"
#include "tests/support/event_loop.h"

namespace {

TEST(NetlinkPathMonitor, FollowsTheDefaultRouteAndItsLink) {
  NetworkNamespace ns;
  ASSERT_TRUE(ns.isEntered());
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::veth("lan0", "10.71.0.1/24"));
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::veth("wlan0", "10.72.0.1/24"));
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::veth("wwan0", "10.73.0.1/24"));
  // nodad skips duplicate address detection, so the address is usable at once for the IPv6 route
  // steps.
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::ip({"-6", "addr", "add", "fd00:71::1/64", "dev", "lan0", "nodad"}));
  // The kernel's own sysfs shows the namespace sysfs was mounted in; a folder of our own stands in
  // for it, and says that wlan0 is a Wi-Fi card.
  QTemporaryDir sysfs;
  ASSERT_TRUE(QDir(sysfs.path()).mkpath("wlan0/wireless"));

  SerialQueue queue("test.path");
  // Declared before the monitor and so destroyed after it, since the handler given to the monitor
  // points into the recorder.
  PathRecorder recorder(queue);
  NetlinkPathMonitor monitor(sysfs.path());
  ASSERT_EQ(monitor.openError(), 0);
  monitor.start(recorder.handler(), queue);
  // With no default route yet, the first report is the empty path.
  ASSERT_TRUE(runUntil([&] { return recorder.last(NetworkPath{}); }));

  const auto lan = pathOver("lan0", false, true, false);
  const auto wifi = pathOver("wlan0", true, false, false);
  const auto mobile = pathOver("wwan0", false, false, true);
  // The lower metric wins, so 50 on wlan0 beats 100 on lan0. Taking wlan0 down also removes its
  // route, which is why deleting lan0's route afterwards leaves no path.
  const struct {
    QStringList command;
    NetworkPath path;
  } steps[] = {
      {{"route", "add", "default", "via", "10.71.0.2", "dev", "lan0", "metric", "100"}, lan},
      {{"route", "add", "default", "via", "10.72.0.2", "dev", "wlan0", "metric", "50"}, wifi},
      {{"link", "set", "wlan0", "down"}, lan},
      {{"route", "del", "default", "dev", "lan0"}, NetworkPath{}},
      {{"-6", "route", "add", "default", "via", "fd00:71::2", "dev", "lan0"}, lan},
      {{"-6", "route", "del", "default", "dev", "lan0"}, NetworkPath{}},
      {{"route", "add", "default", "via", "10.73.0.2", "dev", "wwan0"}, mobile},
      {{"link", "set", "wwan0p", "down"}, NetworkPath{}},  // the carrier is lost, the route stays
      {{"link", "set", "wwan0p", "up"}, mobile},
  };
  for (const auto& step : steps) {
    ASSERT_NO_FATAL_FAILURE(NetworkNamespace::ip(step.command));
    EXPECT_TRUE(runUntil([&] { return recorder.last(step.path); }))
        << "after ip " << step.command.join(' ').toStdString() << " the last report is "
        << recorder.all().back().interfaceName.toStdString();
    EXPECT_TRUE(monitor.currentPath() == step.path);
  }
  // Leaves time for late reports, so that a repeated one would still be caught below.
  drainEvents(200);
  const auto reports = recorder.all();
  EXPECT_TRUE(eachReportIsAChange(reports));
  // Nine steps and the initial empty path make at least ten reports; passing states in between may
  // add more.
  EXPECT_GE(reports.size(), std::size(steps) + 1);
  EXPECT_TRUE(recorder.onQueue());
}

}  // namespace
