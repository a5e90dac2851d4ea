/*
 * Owns one non-blocking NETLINK_ROUTE socket and uses it for request and answer exchanges and for
 * emptying queued events. A failed open leaves the descriptor at -1 and keeps errno, so callers
 * can look at isOpen(), and ask() then fails at once. ask() and drainEvents() receive into the
 * same buffer, so the bytes given to a receiver last only for that call.
 */
#include "host/metering/linux/netlink_socket.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

NetlinkSocket::NetlinkSocket(unsigned groups) {
  fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) {
    error = errno;
    return;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = groups;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    // Saved before close, which may change errno.
    error = errno;
    ::close(fd);
    fd = -1;
  }
}

NetlinkSocket::~NetlinkSocket() {
  if (fd >= 0) ::close(fd);
}

bool NetlinkSocket::ask(std::span<const std::uint8_t> request, const Receiver& receive) {
  if (fd < 0) return false;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(request.size()))
    return false;
  for (;;) {
    // The wait starts anew for each datagram, so the one-second limit is on silence and not on the
    // whole answer.
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, 1000) <= 0) return false;
    // MSG_TRUNC gives the datagram's whole length, so a cut answer shows as too long.
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got < 0) {
      // The socket does not block, so a wake-up with nothing to read shows as EAGAIN and goes back
      // to the timed wait.
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (got == 0 || static_cast<std::size_t>(got) > buffer.size()) return false;
    if (receive({buffer.data(), static_cast<std::size_t>(got)})) return true;
  }
}

void NetlinkSocket::drainEvents() {
  for (;;) {
    if (::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) >= 0) continue;
    // ENOBUFS reports lost events while others may still be queued, so reading goes on; EAGAIN, an
    // empty queue, is the usual way out.
    if (errno != EINTR && errno != ENOBUFS) return;
  }
}
