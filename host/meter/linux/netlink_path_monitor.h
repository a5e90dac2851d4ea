#pragma once

#include <memory>

#include <QSocketNotifier>

#include "host/meter/linux/primary_link.h"
#include "host/meter/path_monitor.h"
#include "host/meter/path_reporter.h"
#include "host/metering/linux/netlink_socket.h"

// The path from the kernel's routing table: satisfied over the link of the preferred default route that
// is up and has a carrier, its kind from sysfs. Never expensive: the kernel knows nothing of metering.
// Follows rtnetlink link and route events. Its sockets belong to the network namespace of the thread
// that constructs it.
class NetlinkPathMonitor : public PathMonitor {
 public:
  explicit NetlinkPathMonitor(const QString& sysfsNet = QStringLiteral("/sys/class/net"));

  // errno of the failed socket when the kernel cannot be asked (the monitor then reports no network).
  int openError() const;
  // Call on a thread with a Qt event loop; change events are read there.
  void start(Handler handler, SerialQueue& queue) override;
  NetworkPath currentPath() const override { return reporter->current(); }

 private:
  std::unique_ptr<NetlinkSocket> events;
  std::shared_ptr<NetlinkSocket> queries;
  std::shared_ptr<PathReporter> reporter;
  std::unique_ptr<QSocketNotifier> notifier;
};

// The path over the primary link; no network without one.
NetworkPath pathOverLink(const std::optional<PrimaryLink>& link, const QString& sysfsNet);
