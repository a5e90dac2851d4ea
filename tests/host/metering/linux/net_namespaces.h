#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/metering/traffic_counters.h"

// Two network namespaces, "a" and "b", joined by veth pairs that carry the same name at both ends.
// Each pair gets 10.<subnet>.0.1 in "a" and .2 in "b", or no address at all. IPv6 is off and the
// neighbours are static, so the links move nothing but the traffic a test sends.
class NetNamespaces {
 public:
  NetNamespaces() : a("tvm" + std::to_string(::getpid()) + "a"), b("tvm" + std::to_string(::getpid()) + "b") {
    for (const auto& ns : {a, b}) {
      run("ip netns add " + ns);
      run("ip netns exec " + ns + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1");
      run("ip -n " + ns + " link set lo up");
    }
  }
  ~NetNamespaces() {
    std::system(("ip netns del " + a + " 2>/dev/null").c_str());
    std::system(("ip netns del " + b + " 2>/dev/null").c_str());
  }
  NetNamespaces(const NetNamespaces&) = delete;
  NetNamespaces& operator=(const NetNamespaces&) = delete;

  // A veth pair `name` between the namespaces; `subnet` 0 leaves it without addresses.
  void link(const std::string& name, int subnet) {
    const int n = ++links;
    const std::string macA = mac(n, 1), macB = mac(n, 2);
    run("ip -n " + a + " link add " + name + " address " + macA + " type veth peer name " + name + " netns " + b +
        " address " + macB);
    run("ip -n " + a + " link set " + name + " up");
    run("ip -n " + b + " link set " + name + " up");
    if (subnet == 0) return;
    const std::string net = "10." + std::to_string(subnet) + ".0.";
    run("ip -n " + a + " addr add " + net + "1/24 dev " + name);
    run("ip -n " + b + " addr add " + net + "2/24 dev " + name);
    run("ip -n " + a + " neigh replace " + net + "2 lladdr " + macB + " dev " + name + " nud permanent");
    run("ip -n " + b + " neigh replace " + net + "1 lladdr " + macA + " dev " + name + " nud permanent");
  }

  // Runs `work` on a thread that has entered namespace `ns`; sockets it opens stay in `ns`.
  static void in(const std::string& ns, const std::function<void()>& work) {
    std::thread thread([&] {
      const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "cannot enter network namespace %s\n", ns.c_str());
        std::abort();
      }
      ::close(fd);
      work();
    });
    thread.join();
  }

  // The byte counters of every interface of `ns` as /proc/net/dev shows them.
  static std::map<std::string, IfaceBytes> procNetDev(const std::string& ns) {
    std::map<std::string, IfaceBytes> counters;
    in(ns, [&] {
      std::ifstream dev("/proc/thread-self/net/dev");
      std::string line;
      while (std::getline(dev, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream fields(line.substr(colon + 1));
        std::uint64_t v[9] = {};
        for (auto& x : v) fields >> x;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        counters[name] = {v[0], v[8]};
      }
    });
    return counters;
  }

  // Sends `bytes` over TCP from "b" to 10.<subnet>.0.1 in "a".
  void sendTcp(int subnet, std::size_t bytes) const {
    int listener = -1, client = -1;
    in(a, [&] { listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); });
    in(b, [&] { client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl((10u << 24) | (static_cast<std::uint32_t>(subnet) << 16) | 1u);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0)
      throw std::runtime_error("cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect");
    const int server = ::accept(listener, nullptr, nullptr);
    std::thread sender([&] {
      std::vector<char> chunk(65536, 'x');
      for (std::size_t sent = 0; sent < bytes;) {
        const ssize_t n = ::send(client, chunk.data(), std::min(chunk.size(), bytes - sent), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(client, SHUT_WR);
    });
    std::vector<char> sink(65536);
    while (::recv(server, sink.data(), sink.size(), 0) > 0) {
    }
    sender.join();
    ::close(server);
    ::close(client);
    ::close(listener);
    settle();
  }

  // Sends `count` raw Ethernet frames of 500 bytes from "b" to "a" over `name`, which needs no address.
  void sendFrames(const std::string& name, int count) const {
    in(b, [&] {
      const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
      sockaddr_ll to{};
      to.sll_family = AF_PACKET;
      to.sll_ifindex = static_cast<int>(::if_nametoindex(name.c_str()));
      to.sll_halen = 6;
      std::vector<std::uint8_t> frame(500, 0);
      frame[0] = 0x02;  // a locally administered destination; a frame nobody answers
      frame[6] = 0x02;
      frame[12] = 0x88;  // the local experimental EtherType
      frame[13] = 0xB5;
      for (int i = 0; i < count; ++i)
        ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      ::close(fd);
    });
    settle();
  }

  const std::string a, b;

  // Waits until the counters of "a" stay still for 150 ms, so that the last packets of a transfer
  // (delayed acknowledgements, the closing handshake) have reached them even on a busy machine.
  void settle() const {
    auto last = procNetDev(a);
    for (int still = 0, tries = 0; still < 3 && tries < 100; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      auto now = procNetDev(a);
      still = now == last ? still + 1 : 0;
      last = std::move(now);
    }
  }

 private:
  static void run(const std::string& command) {
    if (std::system((command + " >/dev/null").c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  static std::string mac(int link, int end) {
    char text[18];
    std::snprintf(text, sizeof text, "02:7e:00:00:%02x:%02x", link, end);
    return text;
  }

  int links = 0;
};
