/*
 * Pins the text that rates, byte totals and the spoken label produce, with inputs chosen on both
 * sides of each rounding or unit boundary. Rates go in as bytes per second and come out in steps
 * of 1024 for bytes, or times eight in steps of 1000 for bits. Shifting a threshold by one byte
 * makes a row fail.
 */
#include <gtest/gtest.h>

#include "host/menubar/menu_bar_renderer.h"
#include "host/menubar/speed_format.h"

namespace {

struct RateCase {
  double bytesPerSecond;
  bool bits;
  const char* text;
};

TEST(SpeedFormat, RatesSwitchUnitsAt999Point5) {
  // The unit changes where rounding would otherwise print 1000: 1'023'488 / 1024 is exactly 999.5,
  // so it becomes "1.0 MB/s". Gigabytes are the last unit, so 5e12 stays "4657 GB/s".
  const RateCase cases[] = {
      {0, false, "0 KB/s"},
      {0, true, "0 Kbps"},
      {-5, false, "0 KB/s"},
      {-5, true, "0 Kbps"},
      {40, false, "0 KB/s"},  // 0.04 KB/s is below 0.05
      {10'178, false, "9.9 KB/s"},
      {10'189, false, "10 KB/s"},
      {1'023'487, false, "999 KB/s"},
      {1'023'488, false, "1.0 MB/s"},
      {1'048'051'711, false, "999 MB/s"},
      {1'048'051'712, false, "1.0 GB/s"},
      {5e12, false, "4657 GB/s"},
      {124'937, true, "999 Kbps"},
      {124'938, true, "1.0 Mbps"},
      {650'000, true, "5.2 Mbps"},
      {124'937'499, true, "999 Mbps"},
      {124'937'500, true, "1.0 Gbps"},
      {2e9, true, "16 Gbps"},
  };
  for (const RateCase& c : cases)
    EXPECT_EQ(SpeedFormat::string(c.bytesPerSecond, c.bits), c.text) << c.bytesPerSecond << (c.bits ? " bits" : "");
}

// Whole numbers round halves away from zero; one decimal rounds as "%.1f" does (0.25 is an exact tie).
TEST(SpeedFormat, NumbersRoundToOneDecimalThenWhole) {
  // The decimal goes once it would round to 10.0, so 9.94 keeps it and 9.95 does not.
  const std::pair<double, const char*> cases[] = {
      {-1, "0"},    {0.049, "0"}, {0.05, "0.1"},  {0.25, "0.2"},   {2.5, "2.5"},     {9.94, "9.9"},
      {9.95, "10"}, {10.5, "11"}, {999.4, "999"}, {999.5, "1000"}, {1234.2, "1234"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(SpeedFormat::number(value), text) << value;
}

TEST(ByteFormat, CountsForTheMenu) {
  // Below a megabyte, counts are whole and switch at exact powers of 1024, so 1'048'575 reads
  // "1024 KB".
  const std::pair<long long, const char*> cases[] = {
      {-5, "0 B"},
      {0, "0 B"},
      {1, "1 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1'048'575, "1024 KB"},
      {1'048'576, "1.0 MB"},
      {5'557'453, "5.3 MB"},
      {15'728'640, "15.0 MB"},
      {157'286'400, "150 MB"},
      {1'048'051'711, "999 MB"},
      {1'048'051'712, "0.98 GB"},
      {2'630'667'469, "2.45 GB"},
      {48'962'627'174, "45.6 GB"},
      {132'070'244'352, "123 GB"},
      {1'073'204'953'087, "999 GB"},
      {1'073'204'953'088, "0.98 TB"},
      {5'497'558'138'880, "5.00 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteFormat::string(bytes), text) << bytes;
}

TEST(SpokenLabel, SaysEachRateWithItsUnitWord) {
  // Each side picks its own unit, and zero still gets the smallest one.
  EXPECT_EQ(MenuBarRenderer::spokenLabel(650'000, 0, true),
            "Download 5.2 megabits per second, upload 0 kilobits per second");
  EXPECT_EQ(MenuBarRenderer::spokenLabel(2'000'000, 3e9, false),
            "Download 1.9 megabytes per second, upload 2.8 gigabytes per second");
  EXPECT_EQ(MenuBarRenderer::spokenLabel(2e9, 500, true),
            "Download 16 gigabits per second, upload 4.0 kilobits per second");
  EXPECT_EQ(MenuBarRenderer::spokenLabel(512, 0, false),
            "Download 0.5 kilobytes per second, upload 0 kilobytes per second");
}

}  // namespace
