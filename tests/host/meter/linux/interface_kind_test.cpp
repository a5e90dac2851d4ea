/*
 * Builds a small imitation of sysfs in a temporary folder and checks which kind interfaceKind()
 * gives for a name, a hardware type and that folder.
 */
#include <gtest/gtest.h>

#include <linux/if_arp.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/meter/linux/interface_kind.h"

namespace {

// A sysfs class/net folder with the entries that tell the kinds apart.
class InterfaceKindTest : public ::testing::Test {
 protected:
  // Either a wireless or a phy80211 entry marks Wi-Fi, and a DEVTYPE of wwan marks a modem. The
  // QFile closes on return, so its text is on disk before the test reads it.
  void SetUp() override {
    ASSERT_TRUE(sysfs.isValid());
    QDir net(sysfs.path());
    net.mkpath("wlp2s0/wireless");
    net.mkpath("wlx00c0ca/phy80211");
    net.mkpath("enp0s20u2");
    QFile uevent(sysfs.filePath("enp0s20u2/uevent"));
    ASSERT_TRUE(uevent.open(QIODevice::WriteOnly));
    uevent.write("DEVTYPE=wwan\nINTERFACE=enp0s20u2\nIFINDEX=5\n");
    net.mkpath("enp3s0");
  }
  QTemporaryDir sysfs;
};

TEST_F(InterfaceKindTest, TellsWifiModemsAndWiredApart) {
  const struct {
    const char* name;
    unsigned short type;
    InterfaceKind kind;
  } cases[] = {
      {"wlp2s0", ARPHRD_ETHER, InterfaceKind::wifi},
      {"wlx00c0ca", ARPHRD_ETHER, InterfaceKind::wifi},
      {"enp0s20u2", ARPHRD_ETHER, InterfaceKind::cellular},
      {"wwan0", ARPHRD_NONE, InterfaceKind::cellular},
      {"rmnet_data0", ARPHRD_RAWIP, InterfaceKind::cellular},
      {"enp3s0", ARPHRD_ETHER, InterfaceKind::ethernet},
      {"veth7", ARPHRD_ETHER, InterfaceKind::ethernet},  // no sysfs entry at all
      {"tun0", ARPHRD_NONE, InterfaceKind::other},
      {"lo", ARPHRD_LOOPBACK, InterfaceKind::other},
      {"..", ARPHRD_ETHER, InterfaceKind::ethernet},
  };
  // The type alone cannot decide: wwan0 and tun0 share ARPHRD_NONE and neither has a folder, yet
  // only the first is cellular.
  for (const auto& c : cases) EXPECT_EQ(interfaceKind(c.name, c.type, sysfs.path()), c.kind) << c.name;
}

}  // namespace
