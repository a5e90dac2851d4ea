#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>

// Made-up speed-test results for the demo's History and Speed Test pages, written into the App's
// results database ("databases/speed_tests.db" in the application's data folder, made as the App
// makes it) before the App opens it. The newest result is 50 minutes before `now`, the others some
// hours to a few days apart; rates, latencies, networks and servers come from the seed, so the same
// seed gives the same history.
class DemoResults {
 public:
  // The database file the App reads.
  static QString databasePath();
  // Writes `count` results; the reason when the database cannot be written.
  static std::optional<QString> seed(int count, std::uint64_t seed, const QDateTime& now);
};
