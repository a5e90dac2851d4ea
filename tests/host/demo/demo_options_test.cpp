/*
 * Feeds command lines to the demo's option parser and checks both outcomes of the variant it
 * returns: the options read, or a text saying why they were refused. The parsing helper supplies
 * the program name and a fixed minimum size, so each test lists only the arguments it is about. No
 * window is opened and no program started.
 */
#include <gtest/gtest.h>

#include "host/demo/demo_options.h"

namespace {

// The refusal texts below quote this size as 380x600, so the two must change together.
const QSize minimum(380, 600);

// The parser gets the program's name as its first entry, as in argv, so the tests can leave it
// out.
std::variant<DemoOptions, QString> parse(QStringList args) {
  args.prepend("TavelinDemo");
  return DemoOptions::parse(args, minimum);
}

}  // namespace

TEST(DemoOptions, ReadsAScreenshotRequest) {
  const auto parsed = parse({"--shot", "/tmp/x.png", "--size", "420x760", "--theme", "dark", "--page", "4", "--wait-ms",
                             "0", "--seed", "99", "--results", "5000", "--no-panel"});
  // The streamed std::get<QString> runs only when the assertion fails, which is when the variant
  // holds the text.
  ASSERT_TRUE(std::holds_alternative<DemoOptions>(parsed)) << std::get<QString>(parsed).toStdString();
  const auto& o = std::get<DemoOptions>(parsed);
  EXPECT_EQ(o.shot, "/tmp/x.png");
  EXPECT_EQ(o.size, QSize(420, 760));
  EXPECT_EQ(o.theme, DemoTheme::dark);
  EXPECT_EQ(o.page, 4);
  EXPECT_EQ(o.waitMs, 0);
  EXPECT_EQ(o.seed, 99u);
  EXPECT_EQ(o.results, 5000);
  EXPECT_TRUE(o.noPanel);
  // An empty command line is valid and gives the defaults.
  EXPECT_EQ(std::get<DemoOptions>(parse({})).results, DemoOptions::defaultResults);
  EXPECT_FALSE(std::get<DemoOptions>(parse({})).noPanel);

  // A screenshot does not follow the desktop unless told; an interactive run does.
  EXPECT_EQ(std::get<DemoOptions>(parse({"--shot", "a.png"})).theme, DemoTheme::light);
  EXPECT_EQ(std::get<DemoOptions>(parse({})).theme, DemoTheme::system);
  EXPECT_EQ(std::get<DemoOptions>(parse({"--shot", "a.png"})).waitMs, DemoOptions::defaultWaitMs);
}

TEST(DemoOptions, ReadsASpeedTestRun) {
  // --run-test is accepted here because --test-server comes with it; alone it is refused.
  const auto parsed = parse({"--test-server", "failing", "--run-test", "--results", "8"});
  ASSERT_TRUE(std::holds_alternative<DemoOptions>(parsed)) << std::get<QString>(parsed).toStdString();
  const auto& o = std::get<DemoOptions>(parsed);
  EXPECT_EQ(o.testServer, DemoOptions::TestServer::failing);
  EXPECT_TRUE(o.runTest);
  EXPECT_EQ(o.results, 8);
  EXPECT_EQ(std::get<DemoOptions>(parse({})).testServer, DemoOptions::TestServer::none);
}

TEST(DemoOptions, RefusesWhatItCannotDoWithAReason) {
  // Each row pairs arguments with a fragment of the expected reason, so the wording around it may
  // change. Several rows sit just outside a limit: 599 is one below the minimum height and 100001
  // tests the upper end of --results.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--size", "800"}, "WIDTHxHEIGHT"},
      {{"--size", "-800x700"}, "WIDTHxHEIGHT"},
      {{"--size", "300x700"}, "minimum of 380x600"},
      {{"--size", "800x599"}, "minimum of 380x600"},
      {{"--size", "9000x700"}, "larger than"},
      {{"--theme", "blue"}, "light or dark"},
      {{"--page", "5"}, "0 to 4"},
      {{"--page", "-1"}, "0 to 4"},
      {{"--page", "two"}, "0 to 4"},
      {{"--shot", "a.png", "--wait-ms", "1.5"}, "milliseconds"},
      {{"--wait-ms", "100"}, "--shot only"},
      {{"--shot", ""}, "path of the PNG"},
      {{"--shot"}, "shot"},
      {{"--seed", "x"}, "whole number"},
      {{"--test-server", "real"}, "ok or failing"},
      {{"--run-test"}, "needs --test-server"},
      {{"--results", "-1"}, "--results is a number"},
      {{"--results", "100001"}, "--results is a number"},
      {{"--no-panel=yes"}, "no-panel"},
      {{"--frobnicate"}, "frobnicate"},
      {{"extra"}, "unexpected argument"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << c.args.join(' ').toStdString();
    EXPECT_TRUE(std::get<QString>(parsed).contains(c.says))
        << c.args.join(' ').toStdString() << " -> " << std::get<QString>(parsed).toStdString();
  }
}
