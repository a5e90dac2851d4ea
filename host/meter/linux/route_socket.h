#pragma once

#include <optional>
#include <vector>

#include <QString>

// The interface that carries the default route: the one the machine reaches the internet through.
struct PrimaryLink {
  int index = 0;
  QString name;
  unsigned short type = 0;  // ARPHRD_* hardware type
};

// A NETLINK_ROUTE socket of the network namespace of the thread that opens it, for asking the kernel
// about routes and links. Not thread-safe; one request at a time.
class RouteSocket {
 public:
  // `groups` subscribes the socket to those RTMGRP_* change events as well.
  explicit RouteSocket(unsigned groups = 0);
  ~RouteSocket();
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;

  bool isOpen() const { return fd >= 0; }
  int descriptor() const { return fd; }
  // errno of a failed open, for the log.
  int openError() const { return error; }

  // The link of the preferred default route whose link is up and has a carrier: IPv4 before IPv6, then
  // the lowest metric. None when there is no such route or the kernel cannot be asked.
  std::optional<PrimaryLink> primaryLink();
  // Reads and drops every queued change event without blocking (an overflow loses some, which is fine:
  // they only say that something changed).
  void drainEvents();

 private:
  std::vector<int> _defaultRouteIndexes(unsigned char family);
  std::optional<PrimaryLink> _runningLink(int index);
  bool _send(void* request, unsigned length);

  int fd = -1;
  int error = 0;
  unsigned sequence = 0;
};
