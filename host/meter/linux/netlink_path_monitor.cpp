/*
 * Follows the network path with two netlink sockets, one subscribed to link and route events, the
 * other used to query the primary link. An event makes the reporter run its query again.
 */
#include "host/meter/linux/netlink_path_monitor.h"

#include <linux/rtnetlink.h>

#include "host/meter/linux/interface_kind.h"

NetworkPath pathOverLink(const std::optional<PrimaryLink>& link, const QString& sysfsNet) {
  NetworkPath path;
  if (!link) return path;
  path.satisfied = true;
  path.interfaceName = link->name;
  switch (interfaceKind(link->name, link->type, sysfsNet)) {
    case InterfaceKind::wifi:
      path.usesWifi = true;
      break;
    case InterfaceKind::ethernet:
      path.usesEthernet = true;
      break;
    case InterfaceKind::cellular:
      path.usesCellular = true;
      break;
    case InterfaceKind::other:
      break;
  }
  return path;
}

NetlinkPathMonitor::NetlinkPathMonitor(const QString& sysfsNet)
    : events(std::make_unique<NetlinkSocket>(RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE)),
      queries(std::make_shared<NetlinkSocket>()) {
  // The function shares ownership of the query socket instead of capturing this, so the socket
  // lives as long as the function does.
  reporter =
      PathReporter::create([queries = queries, sysfsNet] { return pathOverLink(primaryLink(*queries), sysfsNet); });
}

int NetlinkPathMonitor::openError() const { return events->isOpen() ? queries->openError() : events->openError(); }

void NetlinkPathMonitor::start(Handler handler, SerialQueue& queue) {
  if (events->isOpen()) {
    notifier = std::make_unique<QSocketNotifier>(events->descriptor(), QSocketNotifier::Read);
    // Pending events have to be read away, or the socket stays readable and the notifier keeps
    // firing.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
      // The events only say that something changed; the path is read afresh either way.
      events->drainEvents();
      reporter->refresh();
    });
  }
  // The reporter starts even when the events socket failed to open; no change events arrive then.
  reporter->start(std::move(handler), queue);
}
