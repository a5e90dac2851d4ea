/*
 * Compares the CSV export with exact expected text, from single fields up to whole tables of usage
 * and speed test results. The cases fix the quoting, the marking of text that a spreadsheet would
 * take for a formula, the cells left empty for missing values, and the number and time formats.
 * Records end in "\r\n", the header included.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QTimeZone>

#include "app/core/csv_export.h"

namespace {

TEST(CsvExportTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  // A comma, a quote, "\n" or "\r" brings quotes, and inner quotes are doubled. A space or a
  // character outside ASCII does not.
  const struct {
    QString field;
    const char* written;
  } cases[] = {
      {"", ""},
      {"Frankfurt", "Frankfurt"},
      {"Frankfurt, Main", "\"Frankfurt, Main\""},
      {"a \"b\"", "\"a \"\"b\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {QStringLiteral("Wi\u2011Fi"), "Wi\u2011Fi"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv::field(c.field).toStdString(), c.written);
  // The empty last field still has its comma before the line end.
  EXPECT_EQ(csv::record({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

// A spreadsheet runs a cell that begins with one of these as a formula; text from a server must show as text.
TEST(CsvExportTest, TextThatASpreadsheetWouldRunIsWrittenAsText) {
  // Only the first character decides: it brings a leading apostrophe and quotes around the field.
  // "Frankfurt=Main" stays as it is, and "a, -b" is quoted just for its comma.
  const struct {
    QString text;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1 555", "\"'+1 555\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tcmd", "\"'\tcmd\""},
      {"\r=1", "\"'\r=1\""},
      {"Frankfurt=Main", "Frankfurt=Main"},
      {"a, -b", "\"a, -b\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csv::textField(c.text).toStdString(), c.written) << c.text.toStdString();

  // The three texts get the apostrophe, while the negative numbers stay plain so that they can
  // still be calculated with.
  SpeedTestResult hostile;
  hostile.time = QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc());
  hostile.ping = -1;  // a number, even when negative
  hostile.server = "=cmd|' /C calc'!A0";
  hostile.ip = "@10.0.0.1";
  hostile.net = "-wifi";
  hostile.dataUsed = -5;
  EXPECT_EQ(csv::results({hostile}).toStdString(),
            "id,time,ping,jitter,download,upload,loadedPingDown,loadedPingUp,server,ip,network,dataUsed\r\n"
            ",2026-12-01T08:00:00.000Z,-1.000,0.000,0.00,0.00,,,\"'=cmd|' /C calc'!A0\",\"'@10.0.0.1\","
            "\"'-wifi\",-5\r\n");
  EXPECT_EQ(csv::usage("day", {{"=1+1", -1, 0, 0, 0}}).toStdString(),
            "day,wifiRx,wifiTx,mobileRx,mobileTx,total\r\n\"'=1+1\",-1,0,0,0,-1\r\n");
}

TEST(CsvExportTest, UsageRowsLeaveOutFilteredCountsAndTotalTheRest) {
  // Two of these in one row overflow the sum, so the last row's total stays at the largest value
  // instead of turning negative.
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  // A count without a value gives an empty cell and is left out of the total: 7 + 8 = 15.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
  // would show.
  const std::vector<csv::UsageRow> rows{
      {"2026-12", 1, 2, 3, 4},
      {"2026-11", 9007199254740993, 5, std::nullopt, std::nullopt},
      {"2026-10", std::nullopt, std::nullopt, 7, 8},
      {"2026-09", largest, largest, 0, 0},
  };
  EXPECT_EQ(csv::usage("month", rows).toStdString(),
            "month,wifiRx,wifiTx,mobileRx,mobileTx,total\r\n"
            "2026-12,1,2,3,4,10\r\n"
            "2026-11,9007199254740993,5,,,9007199254740998\r\n"
            "2026-10,,,7,8,15\r\n"
            "2026-09,9223372036854775807,9223372036854775807,0,0,9223372036854775807\r\n");
  EXPECT_EQ(csv::usageFileName(QDate(2026, 12, 1), QDate(2026, 12, 31)), "tavelin-usage-2026-12-01-to-2026-12-31.csv");
}

TEST(CsvExportTest, ResultsKeepTheirUnknownsEmptyAndTheirTimeZone) {
  SpeedTestResult known;
  known.id = 7;
  // An offset of 3600 seconds is written as +01:00, whereas the UTC time below ends in Z.
  known.time = QDateTime(QDate(2026, 12, 1), QTime(18, 4, 5, 120), QTimeZone(3600));
  // Rounded to three decimals, 12.346; speeds get two.
  known.ping = 12.3456;
  known.jitter = 0.5;
  known.download = 512.345;
  known.upload = 40;
  known.loadedPingDown = 30.25;
  known.net = "wifi";
  known.server = "Frankfurt, Main";
  known.ip = "203.0.113.7";
  known.dataUsed = 9007199254740993;
  // The id and loaded pings were not set and give empty cells, but the plain numbers are written
  // as zeros, such as 0.000 for the ping.
  SpeedTestResult unknown;
  unknown.time = QDateTime(QDate(2026, 11, 30), QTime(23, 0), QTimeZone::utc());
  unknown.net = "other";
  EXPECT_EQ(csv::results({known, unknown}).toStdString(),
            "id,time,ping,jitter,download,upload,loadedPingDown,loadedPingUp,server,ip,network,dataUsed\r\n"
            "7,2026-12-01T18:04:05.120+01:00,12.346,0.500,512.35,40.00,30.250,,\"Frankfurt, Main\",203.0.113.7,"
            "wifi,9007199254740993\r\n"
            ",2026-11-30T23:00:00.000Z,0.000,0.000,0.00,0.00,,,,,other,0\r\n");
}

}  // namespace
