/*
 * Tests how a DHCP lease that carries Android's metered-hotspot marker is recognised, from raw
 * text up to the complete hotspot check. The marker search runs on literal samples first. The
 * lookup of a stored lease then runs on files written into temporary folders, and the reading of
 * NetworkManager's options runs against a fake service on a private bus. The last test joins these
 * parts in a network namespace, where the default route decides which interface's lease counts.
 */
#include <gtest/gtest.h>

#include <net/if.h>

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/meter/hotspot_check.h"
#include "host/meter/linux/dhcp_lease_linux.h"
#include "tests/host/meter/linux/network_namespace.h"
#include "tests/support/linux/fake_dbus_service.h"
#include "tests/support/linux/private_bus.h"

namespace {

// ANDROID_METERED is 15 bytes, 41 4E 44 … 45 44 in hex, and it must be found as text, as
// colon-separated groups and as one run of digits. Groups may lack a leading zero, as f and 0 do
// here. In a run the marker may start at an odd digit: 0414E… has 31 digits and still matches. A
// run of 29 digits lacks half of the last byte, so it does not.
TEST(LeaseSaysAndroidMetered, FindsTheMarkerInEveryFormTheClientsWrite) {
  const struct {
    const char* what;
    QByteArray lease;
    bool metered;
  } cases[] = {
      {"plain text", "vendor_encapsulated_options=ANDROID_METERED\n", true},
      {"NetworkManager options without it", "routers=192.168.1.1\ndomain_name=home\n", false},
      {"dhclient colon hex",
       "lease {\n  interface \"wlan0\";\n  option vendor-encapsulated-options "
       "41:4e:44:52:4f:49:44:5f:4d:45:54:45:52:45:44;\n}\n",
       true},
      {"dhclient colon hex among other bytes",
       "  option vendor-encapsulated-options 2b:f:41:4e:44:52:4f:49:44:5f:4d:45:54:45:52:45:44:0;\n", true},
      {"dhclient without it", "lease {\n  interface \"eth0\";\n  option vendor-encapsulated-options 1:2:a:ff;\n}\n",
       false},
      {"networkd hex", "ADDRESS=10.0.0.2\nVENDOR_SPECIFIC=414E44524F49445F4D455445524544\n", true},
      {"networkd lower-case hex", "VENDOR_SPECIFIC=414e44524f49445f4d455445524544\n", true},
      {"hex with a stray digit in front", "VENDOR_SPECIFIC=0414E44524F49445F4D455445524544\n", true},
      {"hex cut short to an odd length", "VENDOR_SPECIFIC=414E44524F49445F4D45544552454\n", false},
      {"hex with a bad digit inside", "VENDOR_SPECIFIC=414E44524F49445F4D4554G5524544\n", false},
      {"colon hex with a bad group", "41:4e:44:52:4f:49:44:5f:4d:455:54:45:52:45:44\n", false},
      {"another vendor's string", "vendor_encapsulated_options=ANDROID_UNMETERED_NOT\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(leaseSaysAndroidMetered(c.lease), c.metered) << c.what;
}

// Replaces whatever the file held; the text is flushed when the QFile is destroyed on return, so a
// lookup right afterwards sees it. A failed assertion here leaves only this helper, and the
// calling test goes on.
void write(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

class StoredLease : public ::testing::Test {
 protected:
  // The folders must exist before a test writes into them, because opening a QFile for writing
  // does not create its parent. The paths are matched to LeaseFolders by position.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    for (const char* name : {"dhcp", "nm", "networkd"}) QDir(root.path()).mkdir(name);
    folders = {root.filePath("dhcp"), root.filePath("nm"), root.filePath("networkd")};
  }
  QTemporaryDir root;
  LeaseFolders folders;
};

TEST_F(StoredLease, TakesNetworkdsFileForTheIndex) {
  // The file is named by interface index alone, so index 7 finds it and index 8 finds nothing,
  // although both calls name wlan0.
  write(folders.networkd + "/7", "ADDRESS=10.0.0.2\nVENDOR_SPECIFIC=414E44524F49445F4D455445524544\n");
  EXPECT_TRUE(leaseSaysAndroidMetered(storedLease("wlan0", 7, folders)));
  EXPECT_TRUE(storedLease("wlan0", 8, folders).isEmpty());
}

TEST_F(StoredLease, TakesTheInterfacesLastDhclientLeaseOnly) {
  // wlan0 appears in the first and third blocks, and only the third may count. Searching the whole
  // file for the marker would wrongly report the current network as metered.
  write(folders.dhclient + "/dhclient.leases",
        "lease {\n  interface \"wlan0\";\n  option vendor-encapsulated-options "
        "41:4e:44:52:4f:49:44:5f:4d:45:54:45:52:45:44;\n}\n"
        "lease {\n  interface \"eth0\";\n  option routers 10.0.0.1;\n}\n"
        "lease {\n  interface \"wlan0\";\n  option routers 192.168.1.1;\n}\n");
  // The phone's hotspot was an earlier network on wlan0; the current lease is from another one.
  EXPECT_FALSE(leaseSaysAndroidMetered(storedLease("wlan0", 3, folders)));
  EXPECT_TRUE(storedLease("wlan0", 3, folders).contains("192.168.1.1"));
  // eth0's block stands in the middle, so the last block must be chosen per interface and not for
  // the file as a whole.
  EXPECT_TRUE(storedLease("eth0", 2, folders).contains("10.0.0.1"));
  EXPECT_TRUE(storedLease("wlan1", 4, folders).isEmpty());
}

TEST_F(StoredLease, TakesNetworkManagersFileNamedAfterTheInterface) {
  write(folders.networkManager + "/internal-0b6d4a8e-wlan1.lease",
        "ADDRESS=192.168.43.7\nVENDOR_SPECIFIC=414E44524F49445F4D455445524544\n");
  // wlan1 is the beginning of wlan10, so a loose match on the file name would mix up the two
  // leases. Only wlan1's file has the marker, which makes such a mix-up visible in either
  // direction.
  write(folders.networkManager + "/internal-0b6d4a8e-wlan10.lease", "ADDRESS=10.1.1.1\n");
  EXPECT_TRUE(leaseSaysAndroidMetered(storedLease("wlan1", 4, folders)));
  EXPECT_FALSE(leaseSaysAndroidMetered(storedLease("wlan10", 5, folders)));
  // A name with a path separator gets no lease, even though one for wlan1 is stored.
  EXPECT_TRUE(storedLease("../wlan1", 4, folders).isEmpty());
}

// NetworkManager with a DHCP answer from a phone's hotspot on wlan0 and a statically configured eth0.
std::unique_ptr<FakeDBusService> fakeNetworkManager(QDBusConnection bus) {
  const QString root = "/org/freedesktop/NetworkManager";
  auto nm = std::make_unique<FakeDBusService>(bus, "org.freedesktop.NetworkManager", root);
  // The lambda holds its own copy of root because it is called after this function has returned.
  nm->setMethod("org.freedesktop.NetworkManager", "GetDeviceByIpIface", [root](const QDBusMessage& call) {
    const auto name = call.arguments().value(0).toString();
    if (name == "wlan0")
      return FakeDBusService::Answer{{QVariant::fromValue(QDBusObjectPath(root + "/Devices/3"))}, {}};
    if (name == "eth0") return FakeDBusService::Answer{{QVariant::fromValue(QDBusObjectPath(root + "/Devices/2"))}, {}};
    return FakeDBusService::Answer{{}, "No device found for the requested iface."};
  });
  // The options are two steps from the device: Devices/3 names DHCP4Config/5, and that object
  // holds the option map.
  nm->setProperty(root + "/Devices/3", "org.freedesktop.NetworkManager.Device", "Dhcp4Config",
                  QVariant::fromValue(QDBusObjectPath(root + "/DHCP4Config/5")));
  nm->setProperty(root + "/DHCP4Config/5", "org.freedesktop.NetworkManager.DHCP4Config", "Options",
                  QVariantMap{{"ip_address", "192.168.43.7"}, {"vendor_encapsulated_options", "ANDROID_METERED"}});
  // The path "/" is how NetworkManager says that there is no such object, here no DHCP
  // configuration.
  nm->setProperty(root + "/Devices/2", "org.freedesktop.NetworkManager.Device", "Dhcp4Config",
                  QVariant::fromValue(QDBusObjectPath("/")));
  return nm;
}

TEST(NetworkManagerDhcpOptions, ReadsTheOptionsOfTheInterfacesDevice) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  const auto nm = fakeNetworkManager(bus.connect("nm"));
  const auto client = bus.connect("client");

  // The option map comes back as name=value lines, the same shape as a plain-text lease, so the
  // one marker search serves both.
  const auto options = networkManagerDhcpOptions(client, "wlan0");
  EXPECT_TRUE(options.contains("ip_address=192.168.43.7\n")) << options.toStdString();
  EXPECT_TRUE(leaseSaysAndroidMetered(options));
  // Two different ways to have no options: eth0 has a device without a DHCP configuration, and for
  // wwan0 the device lookup itself is answered with an error.
  EXPECT_TRUE(networkManagerDhcpOptions(client, "eth0").isEmpty());
  EXPECT_TRUE(networkManagerDhcpOptions(client, "wwan0").isEmpty());
}

// Walks through the sources in turn: no route, NetworkManager's options, no source at all,
// networkd's file, and finally a route over another interface. The same client and folders serve
// throughout, so each change in the answer comes from the one thing changed before it.
TEST_F(StoredLease, TheHotspotCheckAsksAboutTheInterfaceOfTheDefaultRoute) {
  // The bus first, outside the namespace: its socket may be an abstract one, which namespaces separate.
  PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  const auto client = bus.connect("client");
  NetworkNamespace ns;
  ASSERT_TRUE(ns.isEntered());
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::veth("wlan0", "192.168.43.7/24"));
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::veth("lan0", "10.74.0.1/24"));

  EXPECT_FALSE(androidHotspotLease(client, folders)) << "no default route";
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::ip({"route", "add", "default", "via", "192.168.43.1", "dev", "wlan0"}));
  auto nm = fakeNetworkManager(bus.connect("nm"));
  EXPECT_TRUE(androidHotspotLease(client, folders)) << "NetworkManager's options";

  // Without NetworkManager the lease files answer.
  nm.reset();
  EXPECT_FALSE(androidHotspotLease(client, folders)) << "no lease stored";
  // The kernel hands out the index when the link is made, so it is looked up here, inside the
  // namespace and after veth.
  write(folders.networkd + '/' + QString::number(if_nametoindex("wlan0")),
        "ADDRESS=192.168.43.7\nVENDOR_SPECIFIC=414E44524F49445F4D455445524544\n");
  EXPECT_TRUE(androidHotspotLease(client, folders)) << "networkd's lease";
  // wlan0 keeps its address and its stored lease; only the default route moves to lan0, which has
  // no lease, so the answer must turn to false.
  ASSERT_NO_FATAL_FAILURE(NetworkNamespace::ip({"route", "replace", "default", "via", "10.74.0.2", "dev", "lan0"}));
  EXPECT_FALSE(androidHotspotLease(client, folders)) << "another interface";
}

}  // namespace
