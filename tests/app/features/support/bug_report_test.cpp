/*
 * Checks the bug report from the collecting of its header and log lines to the mail link made from
 * it, then the opening of links and the copy-only choice in the dialog. The text tests build a
 * BugReport by hand and need no window. The others use the fixture, whose window holds the
 * controllers and shows the messages that the tests read back. Tasks are run to their end with
 * awaitTask, except that the dialog test must click a button while its task is still waiting.
 * Opened links are seen through a script put on PATH, which changes the environment of the whole
 * process until the script's owner is destroyed.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "app/controller_scope.h"
#include "app/core/app_config.h"
#include "app/core/app_log.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/theme.h"
#include "app/core/update_checker.h"
#include "app/elements/app_message.h"
#include "app/elements/dialog_frame.h"
#include "app/features/support/bug_report.h"
#include "app/features/support/support_section.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"

using engine::Map;

namespace {

// The body of a mail link, decoded.
QString mailBody(const QUrl& link) {
  // The query is split while still encoded and only the value found is decoded, so a "%26" within
  // the body is not taken for the "&" between two items.
  return QUrlQuery(link.query(QUrl::FullyEncoded)).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}

QStringList numberedLines(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i)
    lines << QStringLiteral(
                 "03-14 09:26:%1.589 I Speed test finished: 412.5 Mbps down, 38.2 Mbps up, 12 ms ping, 1.4 ms jitter, "
                 "server FRA, line %2")
                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                 .arg(i);
  return lines;
}

// A stand-in for the desktop's "xdg-open" first on PATH: it records the link it was given and ends
// with `exitCode` (3 is xdg-open's "no program for this kind of link").
struct FakeDesktop {
  QTemporaryDir dir;
  // Read before the constructor's body changes PATH, so the destructor can put the old value back.
  QByteArray path = qgetenv("PATH");
  explicit FakeDesktop(int exitCode) {
    QFile script(dir.filePath("xdg-open"));
    script.open(QIODevice::WriteOnly);
    // arg() replaces only the numbered marks, so the shell's own %s stays. That printf adds no
    // newline, which lets a test compare the recorded link exactly.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                     .arg(dir.filePath("opened"))
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // A PATH search passes over a file that is not executable.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir.path().toUtf8() + ':' + path);
  }
  ~FakeDesktop() { qputenv("PATH", path); }
  // A file that was never written reads as an empty string, which is how a test sees that nothing
  // was opened.
  QString opened() const {
    QFile file(dir.filePath("opened"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

// Real settings and update checker over a fake host, in a themed window whose scope holds them.
struct BugReportTest : ::testing::Test {
  // The order of these members matters: the store lives in the directory, and the settings and
  // update checker refer to the store. The window comes after them and so is destroyed before
  // them.
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  FakeHost host;
  SettingsController settings{preferences};
  // The first function finds no release and the second gives the running version, so the checker
  // needs no network. The 1.2.0 is what the header shows when the host gives no version.
  UpdateChecker updates{preferences, []() -> QCoro::Task<std::optional<ReleaseInfo>> { co_return std::nullopt; },
                        []() -> QCoro::Task<AppVersion> {
                          co_return AppVersion{QStringLiteral("1.2.0"), {}};
                        }};
  QWidget window;
  ControllerScope* scope = new ControllerScope(&window);

  BugReportTest() {
    scope->attach(&window);
    scope->provideValue(settings);
    scope->provideValue(updates);
    applyTheme(&window, buildTheme(QColor(kDefaultAccent), Brightness::light));
    window.resize(600, 800);
    window.show();
    awaitTask(updates.init());
  }

  // Empty when no message is shown, so a test can expect silence by comparing with an empty
  // string.
  QString message() const {
    AppMessage* shown = AppMessage::current(&window);
    return shown ? shown->text() : QString();
  }
};

}  // namespace

TEST_F(BugReportTest, TheHeaderNamesTheAppTheMachineAndTheSettings) {
  // The host's version 1.3.0 must win over the 1.2.0 that the fixture's update checker reports.
  host.reply("getDeviceInfo", Map{{"manufacturer", "Framework"},
                                  {"model", "Laptop 13"},
                                  {"macos", "12.8.0"},
                                  {"appVersion", "1.3.0"},
                                  {"appBuild", 7},
                                  {"meterRunning", true},
                                  {"launchAtLogin", false}});
  host.reply("getNetworkType", "wifi");
  // The empty line, the line of spaces and the final newline must add nothing to the native lines:
  // two are expected.
  host.reply("getNativeLogs", "12-16 09:00:00.000 Meter started (panel on)\n\n   \n12-16 09:00:05.000 Left\n");
  const BugReport report = awaitTask(BugReport::collect(settings, updates));
  // Stops the test here if the size is wrong, since the lines below index into the list.
  ASSERT_EQ(report.header.size(), 6);
  EXPECT_EQ(report.header[0], QStringLiteral("App: Tavelin 1.3.0 (build 7)"));
  // Only the two ends of this line are compared: the model first, without the manufacturer, and
  // the version that the host gives under "macos" last.
  EXPECT_TRUE(report.header[1].startsWith(QStringLiteral("Device: Laptop 13 · "))) << report.header[1].toStdString();
  EXPECT_TRUE(report.header[1].endsWith(QStringLiteral(" 12.8.0")));
  EXPECT_FALSE(report.header[1].contains(QStringLiteral("macOS")));
  EXPECT_EQ(report.header[2], QStringLiteral("Network: wifi"));
  EXPECT_EQ(report.header[3], QStringLiteral("Panel meter: yes · open at login: no"));
  EXPECT_EQ(report.header[4], QStringLiteral("Settings: theme system · accent #FF6D00 · notification classic · icon "
                                             "total · test 10s · units bytes/mbps"));
  EXPECT_TRUE(report.header[5].startsWith(QStringLiteral("Reported: ")));
  EXPECT_EQ(report.nativeLines,
            (QStringList{"12-16 09:00:00.000 Meter started (panel on)", "12-16 09:00:05.000 Left"}));
}

TEST_F(BugReportTest, WithoutAHostTheReportLeavesOutTheMachine) {
  settings.setThemeMode(ThemeMode::dark);
  // The alpha comes first in this number. The header leaves it out and keeps the leading zeros:
  // #0A0B0C.
  settings.setSeed(QColor::fromRgba(0xFF0A0B0C));
  settings.setMeterBits(true);
  settings.setIconMode(IconMode::upload);
  settings.setTestSeconds(6);
  settings.setTestUnit(TestUnit::mbs);
  const BugReport report = awaitTask(BugReport::collect(settings, updates));
  // The last line is compared with itself because its text is not fixed, but the list must still
  // have exactly four lines. value() gives an empty string for a missing index, so a short header
  // fails the comparison instead of reading past the end.
  EXPECT_EQ(report.header,
            (QStringList{"App: Tavelin 1.2.0 (build ?)", "Network: other",
                         "Settings: theme dark · accent #0A0B0C · notification classic · icon upload · test 6s · "
                         "units bits/mbs",
                         report.header.value(3)}));
  EXPECT_TRUE(report.nativeLines.isEmpty());
}

TEST(BugReportText, TheFullTextHasItsHeadingsAndCounts) {
  // The three lists are the header, the app log and the native log. The heading says "1 lines" for
  // a single line too.
  const BugReport report{{"App: Tavelin 1.0 (build 1)"}, {"a1", "a2"}, {"n1"}};
  EXPECT_EQ(report.fullText(), QStringLiteral("## Tavelin bug report\nApp: Tavelin 1.0 (build 1)\n\n## App log (2 "
                                              "lines)\na1\na2\n\n## Native log (1 lines)\nn1"));
}

TEST(BugReportText, TheMailLinkCarriesTheLastLinesThatFitItsLength) {
  struct Case {
    const char* name;
    QStringList appLines;
    bool allForty;  // the last 40 lines fit
  };
  QStringList shortLines;
  for (int i = 1; i <= 300; ++i) shortLines << QStringLiteral("line %1").arg(i);
  for (const Case& c : {Case{"300 long lines", numberedLines(300), false}, Case{"300 short lines", shortLines, true},
                        Case{"5 lines", shortLines.mid(0, 5), true}, Case{"an empty log", {}, true}}) {
    SCOPED_TRACE(c.name);
    const BugReport report{{"App: Tavelin 1.0 (build 1)", "Network: wifi"}, c.appLines, {}};
    const QUrl link = report.emailUri();
    // The limit is on the encoded link, which is longer than the text: each space or newline takes
    // three characters.
    EXPECT_LE(link.toString(QUrl::FullyEncoded).size(), BugReport::kMaxMailLinkLength);
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), QString::fromLatin1(AppConfig::supportEmail));
    EXPECT_EQ(QUrlQuery(link.query(QUrl::FullyEncoded)).queryItemValue("subject", QUrl::FullyDecoded),
              QStringLiteral("Tavelin bug report"));
    const QString body = mailBody(link);
    EXPECT_TRUE(
        body.startsWith(QStringLiteral("What happened?\n\n\nSteps to reproduce:\n1. \n\nWhat did you "
                                       "expect?\n\n\n---\nApp: Tavelin 1.0 (build 1)\nNetwork: wifi\n")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\nFull log (already copied to your clipboard, paste it below):\n")));
    const QString marker = QStringLiteral("\nRecent app log:\n");
    EXPECT_EQ(body.contains(marker), !c.appLines.isEmpty());
    // An empty log has no heading for recent lines, so there is no tail to take apart.
    if (c.appLines.isEmpty()) continue;
    // Takes what stands between the heading and the closing note, which leaves just the log lines.
    const QString tail = body.section(marker, 1).section(QStringLiteral("\n\nFull log"), 0, 0);
    const QStringList carried = tail.split('\n');
    EXPECT_EQ(carried, c.appLines.mid(c.appLines.size() - carried.size()));  // the newest lines, in order
    // A log shorter than 40 lines is carried whole: 5 lines give min(40, 5) = 5. When 40 are too
    // long for the link, the count must be a smaller multiple of ten; which one is left open, as
    // it depends on the length limit.
    if (c.allForty)
      EXPECT_EQ(carried.size(), std::min<qsizetype>(40, c.appLines.size()));
    else
      EXPECT_TRUE(carried.size() == 30 || carried.size() == 20 || carried.size() == 10) << carried.size();
  }
}

TEST(BugReportText, AFeatureRequestHasItsOwnDraft) {
  const QUrl link = BugReport::featureUri();
  EXPECT_EQ(QUrlQuery(link.query(QUrl::FullyEncoded)).queryItemValue("subject", QUrl::FullyDecoded),
            QStringLiteral("Tavelin feature request"));
  EXPECT_EQ(mailBody(link), QStringLiteral("What would you like Tavelin to do?\n\n\nWhy is it useful for you?\n\n"));
}

TEST_F(BugReportTest, ALinkNoProgramTakesIsReportedByItsKind) {
  struct Case {
    const char* name;
    int exitCode;
    QUrl link;
    QString message;
  };
  for (const Case& c :
       {Case{"a mail program opens", 0, BugReport::featureUri(), {}},
        Case{"no mail program", 3, BugReport::featureUri(),
             QStringLiteral("No email app found. Write to support@tavelin.app")},
        Case{"no browser", 3, QUrl("https://tavelin.app/support/"), QStringLiteral("Couldn’t open the browser")}}) {
    SCOPED_TRACE(c.name);
    // A message left from the case before would be read as the result of this one. The events are
    // drained so that its dismissal is carried out first.
    if (AppMessage* old = AppMessage::current(&window)) old->dismiss();
    drainEvents();
    // Made anew for each case, so a link recorded earlier cannot be taken for this one.
    FakeDesktop desktop(c.exitCode);
    EXPECT_EQ(awaitTask(BugReport::openExternal(&window, c.link)), c.exitCode == 0);
    // The link must reach the program unchanged even in the cases where that program then fails.
    EXPECT_EQ(desktop.opened(), c.link.toString(QUrl::FullyEncoded));
    EXPECT_EQ(message(), c.message);
  }
}

TEST_F(BugReportTest, CopyLogsOnlyCopiesEverythingAndOpensNoMail) {
  // Would accept and record a link, so the empty record at the end shows that no mail was started.
  FakeDesktop desktop(0);
  AppLog::instance().i(QStringLiteral("something the user did"));
  auto* section = new SupportSection(&window);
  section->show();
  // The task stays pending while the dialog is open. Awaiting it here would block before the
  // button could be clicked, so it is kept and awaited after the click.
  QCoro::Task<> reporting = section->reportBug();
  DialogFrame* dialog = nullptr;
  // Runs events until the dialog exists. A failure must end the test, because the pointer is used
  // next.
  ASSERT_TRUE(runUntil([&] { return (dialog = window.findChild<DialogFrame*>()) != nullptr; }));
  ASSERT_EQ(dialog->actionButtons().size(), 3);
  EXPECT_EQ(dialog->actionButtons()[1]->text(), QStringLiteral("Copy logs only"));
  dialog->actionButtons()[1]->click();
  awaitTask(std::move(reporting));
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.startsWith(QStringLiteral("## Tavelin bug report\n")));
  EXPECT_TRUE(copied.contains(QStringLiteral("I Bug report started (copy)")));
  EXPECT_TRUE(copied.contains(QStringLiteral("something the user did")));
  // The log is one shared instance that may hold lines from other tests, so the count is read from
  // it instead of being written here. This relies on nothing being logged after the report counted
  // its lines.
  const int lines = int(AppLog::instance().lines().size());
  EXPECT_EQ(message(), QStringLiteral("Full log copied (%1 lines)").arg(lines));
  EXPECT_TRUE(desktop.opened().isEmpty());
}
