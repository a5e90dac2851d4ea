/*
 * Checks how DeviceInfo derives a three-part version from the texts of two release files, and that
 * what it reports for the running machine is plausible.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "host/meter/device_info.h"

namespace {

TEST(DeviceInfo, OsVersionIsPaddedToThreeNumbers) {
  const struct {
    QByteArray osRelease;
    QByteArray debianVersion;
    const char* version;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "12.11\n", "12.11.0"},
      {"VERSION_ID=\"12\"\n", "", "12.0.0"},
      {"ID=ubuntu\nVERSION_ID=\"24.04\"\n", "trixie/sid\n", "24.4.0"},
      {"ID=fedora\nVERSION_ID=40\n", "", "40.0.0"},
      {"ID=opensuse-leap\nVERSION_ID='15.5.1'\n", "", "15.5.1"},
      // A Debian file left from another release than os-release names is not believed.
      {"VERSION_ID=\"13\"\n", "12.7\n", "13.0.0"},
      {"ID=arch\nBUILD_ID=rolling\n", "", "0.0.0"},
      {"VERSION_ID=\n", "", "0.0.0"},
      {"", "", "0.0.0"},
  };
  // Parts are read as numbers, so "24.04" gives 24.4.0. The Debian text refines the version only
  // when its first number agrees: 12 with 12.11 gives 12.11.0.
  for (const auto& c : cases)
    EXPECT_EQ(DeviceInfo::osVersionFrom(c.osRelease, c.debianVersion), c.version) << c.osRelease.toStdString();
}

// The real values differ per machine, so only their form is checked.
TEST(DeviceInfo, NeverClaimsToBeAMac) {
  for (const auto& text : {DeviceInfo::manufacturer(), DeviceInfo::model()}) {
    EXPECT_FALSE(text.isEmpty());
    EXPECT_NE(text, "Apple");
    EXPECT_NE(text, "Mac");
  }
  EXPECT_TRUE(DeviceInfo::osVersion().contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+$")));
}

}  // namespace
