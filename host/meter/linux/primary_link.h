#pragma once

#include <optional>

#include <QString>

class NetlinkSocket;

// The interface that carries the default route: the one the machine reaches the internet through.
struct PrimaryLink {
  int index = 0;
  QString name;
  unsigned short type = 0;  // ARPHRD_* hardware type
};

// The link of the preferred default route whose link is up and has a carrier: IPv4 before IPv6, then
// the lowest metric. None when there is no such route or the kernel cannot be asked. Blocking.
std::optional<PrimaryLink> primaryLink(NetlinkSocket& socket);
