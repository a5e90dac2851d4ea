#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// A NETLINK_ROUTE socket of the network namespace of the thread that opens it, for asking the kernel
// about links and routes. Not thread-safe; one request at a time.
class NetlinkSocket {
 public:
  // Hands one received datagram to the caller's parser; returns true once the answer is complete.
  using Receiver = std::function<bool(std::span<const std::uint8_t>)>;

  // `groups` subscribes the socket to those RTMGRP_* change events as well.
  explicit NetlinkSocket(unsigned groups = 0);
  ~NetlinkSocket();
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;

  bool isOpen() const { return fd >= 0; }
  int descriptor() const { return fd; }
  // errno of a failed open, for the log.
  int openError() const { return error; }

  // The sequence number for the next request; its answer carries the same.
  std::uint32_t nextSequence() { return ++sequence; }
  // Sends `request` and passes each datagram that arrives to `receive` until it says the answer is
  // complete. False when sending fails, a datagram is cut short, or the kernel stays silent for a
  // second (the tick reads on the main thread: a kernel that never answers must not hang it).
  bool ask(std::span<const std::uint8_t> request, const Receiver& receive);
  // Reads and drops every queued change event without blocking (an overflow loses some, which is fine:
  // they only say that something changed).
  void drainEvents();

 private:
  int fd = -1;
  int error = 0;
  std::uint32_t sequence = 0;
  // Large enough for any datagram the kernel sends a dump in.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64 * 1024);
};
