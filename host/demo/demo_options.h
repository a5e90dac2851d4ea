#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QSize>
#include <QString>
#include <QStringList>

enum class DemoTheme { system, light, dark };

// What TavelinDemo was asked to do: run interactively, or render one screenshot and exit.
//   TavelinDemo [--size WxH] [--theme light|dark] [--page N] [--seed S] [speed tests]
//   TavelinDemo --shot out.png [--size WxH] [--theme light|dark] [--page N] [--wait-ms M] [--seed S] [speed tests]
// Speed tests: [--test-server ok|failing] [--run-test] [--past-tests N]
struct DemoOptions {
  static constexpr int defaultWaitMs = 1500;

  std::optional<QString> shot;  // the PNG to write; none for an interactive run
  std::optional<QSize> size;
  DemoTheme theme = DemoTheme::system;
  std::optional<int> page;
  int waitMs = defaultWaitMs;
  std::optional<std::uint64_t> seed;
  enum class TestServer { none, ok, failing };
  TestServer testServer = TestServer::none;  // a local stand-in for the speed-test service
  bool runTest = false;                      // start a speed test once the App has drawn
  int pastTests = 0;                         // made-up results stored before the App starts

  // `arguments` as QCoreApplication::arguments() gives them, program name first. Gives the reason
  // when they cannot be used. A screenshot without a theme is taken in the light one, so that it does
  // not depend on the desktop.
  static std::variant<DemoOptions, QString> parse(const QStringList& arguments, QSize minimumSize);
  static QString usage();
};
