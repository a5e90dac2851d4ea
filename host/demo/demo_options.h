#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QSize>
#include <QString>
#include <QStringList>

enum class DemoTheme { system, light, dark };

// What TavelinDemo was asked to do: run interactively, or render one screenshot and exit.
//   TavelinDemo [--size WxH] [--theme light|dark] [--page N] [--seed S] [--results N] [speed tests]
//   TavelinDemo --shot out.png [--size WxH] [--theme light|dark] [--page N] [--wait-ms M] [--seed S] [--results N]
//               [speed tests]
// Speed tests: [--test-server ok|failing] [--run-test]. Data plan: [--plan-used F]. A desktop without a
// panel item: [--no-panel]
struct DemoOptions {
  static constexpr int defaultWaitMs = 1500;
  static constexpr int defaultResults = 12;
  static constexpr int maximumResults = 100000;

  std::optional<QString> shot;  // the PNG to write; none for an interactive run
  std::optional<QSize> size;
  DemoTheme theme = DemoTheme::system;
  std::optional<int> page;
  int waitMs = defaultWaitMs;
  std::optional<std::uint64_t> seed;
  int results = defaultResults;  // stored speed-test results
  enum class TestServer { none, ok, failing };
  TestServer testServer = TestServer::none;  // a local stand-in for the speed-test service
  bool runTest = false;                      // start a speed test once the App has drawn
  std::optional<double> planUsed;            // a 10 GB data plan, this share of it used (0.4 = 40 %)
  bool noPanel = false;                      // the host says the desktop can show no panel item

  // `arguments` as QCoreApplication::arguments() gives them, program name first. Gives the reason
  // when they cannot be used. A screenshot without a theme is taken in the light one, so that it does
  // not depend on the desktop.
  static std::variant<DemoOptions, QString> parse(const QStringList& arguments, QSize minimumSize);
  static QString usage();
};
