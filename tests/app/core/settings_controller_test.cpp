/*
 * Checks that settings load from a preferences file, are written back when changed, and are
 * exchanged with the platform host through a fake that records the calls it gets. A change made in
 * the app goes from the setter to the file and the changed signal, then to the host as a setConfig
 * call if the host shows that setting. A change made in the host comes in as a meterConfig or
 * panel call and must not be sent back. Host calls are checked after the event loop has been
 * drained or the task awaited, and the recorded calls are cleared before the step being measured.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/core/app_log.h"
#include "app/core/settings_controller.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"

using engine::Map;
using engine::Value;

namespace {

// Brings enums, bools and colours to one signed 64-bit type, so that all rows of a table can share
// one reader signature. An opaque colour stays positive: 0xFFFF6D00 becomes 4294929664.
std::int64_t asNumber(auto value) { return static_cast<std::int64_t>(value); }

// The full setConfig arguments expected when nothing is stored; other expected maps are copies of
// it with some keys changed. The host's form differs from the file's: meterBits is sent as
// unitBits and seed as accent, and iconMode and menuBarStyle travel as names while the file holds
// their numbers.
const Map defaultConfig{{"unitBits", false},    {"iconMode", "total"},    {"menuBarStyle", "oneLine"},
                        {"lockScreen", true},   {"accent", 0xFFFF6D00LL}, {"notifStyle", "classic"},
                        {"taskbarMeter", true}, {"planBytes", 0},         {"planResetDay", 1},
                        {"planScope", "mobile"}};

// Member order matters: the file path needs the directory, and the store needs the path.
// Destruction runs the other way, so the store is gone before its directory is removed. A
// controller local to a test is destroyed before the store it refers to.
struct SettingsTest : ::testing::Test {
  QTemporaryDir dir;
  QString file = dir.filePath("app.json");
  engine::PreferencesStore preferences{file};
  FakeHost host;

  SettingsTest() {
    // getPanel gets no answer here; a test that depends on the answer scripts it before it builds
    // the controller.
    for (const char* method : {"setConfig", "startMeter", "stopMeter"}) host.reply(method, true);
  }

  // What a later start of the App would read from the file.
  std::optional<Value> storedOnDisk(const std::string& key) const { return engine::PreferencesStore(file).get(key); }
};

}  // namespace

TEST_F(SettingsTest, AnEmptyStoreGivesEveryDefaultWithoutTellingTheHost) {
  SettingsController settings(preferences);
  EXPECT_EQ(settings.themeMode(), ThemeMode::system);
  EXPECT_EQ(settings.seed().rgba(), 0xFFFF6D00u);
  EXPECT_TRUE(settings.meterEnabled());
  EXPECT_FALSE(settings.meterBits());
  EXPECT_EQ(settings.iconMode(), IconMode::total);
  EXPECT_EQ(settings.menuBarStyle(), MenuBarStyle::oneLine);
  EXPECT_TRUE(settings.lockScreen());
  EXPECT_EQ(settings.notifStyle(), NotifStyle::classic);
  EXPECT_EQ(settings.testSeconds(), 10);
  EXPECT_EQ(settings.testUnit(), TestUnit::mbps);
  EXPECT_TRUE(settings.warnOnMobile());
  EXPECT_TRUE(settings.taskbarMeter());
  EXPECT_TRUE(settings.crashReports());
  EXPECT_EQ(settings._nativeConfig(), defaultConfig);
  EXPECT_TRUE(settings.panelAvailable());
  // Runs queued work first, so that a setConfig sent late would show up in the list as well.
  drainEvents();
  EXPECT_EQ(host.methods(), std::vector<std::string>{"getPanel"}) << "it only asks whether the panel shows";
  // Defaults stay in memory. Writing them at load would make them look like choices of the user.
  EXPECT_TRUE(engine::PreferencesStore(file).keys().empty());
}

// Each row stores one raw value, builds a new controller on it and reads one getter. A value of
// the wrong type or out of range gives the setting's default; it is neither clamped nor converted.
TEST_F(SettingsTest, StoredValuesAreAcceptedOnlyWhenTheyFit) {
  using Read = std::function<std::int64_t(const SettingsController&)>;
  const Read themeMode = [](const auto& s) { return asNumber(s.themeMode()); };
  const Read seed = [](const auto& s) { return asNumber(s.seed().rgba()); };
  const Read meterEnabled = [](const auto& s) { return asNumber(s.meterEnabled()); };
  const Read iconMode = [](const auto& s) { return asNumber(s.iconMode()); };
  const Read menuBarStyle = [](const auto& s) { return asNumber(s.menuBarStyle()); };
  const Read notifStyle = [](const auto& s) { return asNumber(s.notifStyle()); };
  const Read testSeconds = [](const auto& s) { return asNumber(s.testSeconds()); };
  const Read testUnit = [](const auto& s) { return asNumber(s.testUnit()); };
  const Read planBytes = [](const auto& s) { return s.plan().planBytes; };
  const Read planResetDay = [](const auto& s) { return std::int64_t{s.plan().planResetDay}; };
  const Read planScope = [](const auto& s) { return asNumber(s.plan().planScope); };
  struct Row {
    const char* key;
    Value stored;
    Read read;
    std::int64_t expected;
  };
  // The fallback is the setting's own default, not the nearest valid value or the first enum
  // entry: reset day 32 gives 1 rather than 31, menuBarStyle 7 gives 1, and 12 test seconds give
  // 10. Types are strict too, so 6.0 is refused where the integer 6 is accepted. Plan sizes are
  // written as 64-bit literals because 10LL << 30 is 10737418240, beyond 32 bits.
  const std::vector<Row> rows{
      {"themeMode", 2, themeMode, 2},
      {"themeMode", 3, themeMode, 0},
      {"themeMode", -1, themeMode, 0},
      {"themeMode", "1", themeMode, 0},
      {"seed", 0xFF112233LL, seed, 0xFF112233LL},
      {"seed", "orange", seed, 0xFFFF6D00LL},
      {"meterEnabled", false, meterEnabled, 0},
      {"meterEnabled", "false", meterEnabled, 1},
      {"meterBits", true, [](const auto& s) { return asNumber(s.meterBits()); }, 1},
      {"iconMode", 2, iconMode, 2},
      {"iconMode", 3, iconMode, 0},
      {"menuBarStyle", 0, menuBarStyle, 0},
      {"menuBarStyle", 7, menuBarStyle, 1},
      {"lockScreen", false, [](const auto& s) { return asNumber(s.lockScreen()); }, 0},
      {"notifStyle", 3, notifStyle, 3},
      {"notifStyle", 4, notifStyle, 0},
      {"testSeconds", 6, testSeconds, 6},
      {"testSeconds", 15, testSeconds, 15},
      {"testSeconds", 12, testSeconds, 10},
      {"testSeconds", 6.0, testSeconds, 10},
      {"testUnit", 1, testUnit, 1},
      {"testUnit", 2, testUnit, 0},
      {"warnOnMobile", false, [](const auto& s) { return asNumber(s.warnOnMobile()); }, 0},
      {"taskbarMeter", false, [](const auto& s) { return asNumber(s.taskbarMeter()); }, 0},
      {"crashReports", false, [](const auto& s) { return asNumber(s.crashReports()); }, 0},
      {"planBytes", 10LL << 30, planBytes, 10LL << 30},
      {"planBytes", -1, planBytes, 0},
      {"planBytes", (1LL << 50) + 1, planBytes, 0},
      {"planBytes", "10 GB", planBytes, 0},
      {"planResetDay", 31, planResetDay, 31},
      {"planResetDay", 32, planResetDay, 1},
      {"planResetDay", 0, planResetDay, 1},
      {"planScope", "all", planScope, 1},
      {"planScope", "wifi", planScope, 0},
  };
  for (const Row& row : rows) {
    // No row stores -99, so that number in a trace marks a value that has no integer reading.
    SCOPED_TRACE(std::string(row.key) + " stored as " + std::to_string(row.stored.intOr(-99)));
    preferences.set(row.key, row.stored);
    // Must come after the set, because stored values are read during construction.
    SettingsController settings(preferences);
    EXPECT_EQ(row.read(settings), row.expected);
    // Leaves the store empty for the next row, so each controller sees a single stored key.
    preferences.remove(row.key);
  }
}

TEST_F(SettingsTest, LoadingRemovesTheObsoleteAmoledKey) {
  preferences.set("amoled", true);
  SettingsController settings(preferences);
  // Looks at the open store, while the next check reads the file again, so the removal has to
  // reach the disk. Both test for presence: a stored false would still count as there.
  EXPECT_FALSE(preferences.contains("amoled"));
  EXPECT_FALSE(storedOnDisk("amoled"));
}

// One controller serves all rows, so their changes add up and the order of the rows must match the
// order in which the expected maps are built.
TEST_F(SettingsTest, SettersWriteThroughNotifyAndSyncTheHostWhenItShowsTheSetting) {
  SettingsController settings(preferences);
  drainEvents();  // its question about the panel
  struct Row {
    const char* key;
    std::function<void()> set;
    Value stored;
    // Empty for a setting the host does not show; the row then expects no host call.
    std::optional<Map> sentToHost;
  };
  // Each map starts from the one before, since setConfig carries the whole configuration and not
  // just the changed key. The seed row, for example, also expects unitBits true, iconMode upload
  // and menuBarStyle colour.
  Map bits = defaultConfig;
  bits.set("unitBits", true);
  Map upload = bits;
  upload.set("iconMode", "upload");
  Map colour = upload;
  colour.set("menuBarStyle", "colour");
  Map accent = colour;
  accent.set("accent", 0x80123456LL);
  Map plan = accent;
  plan.set("planBytes", 10LL << 30);
  plan.set("planResetDay", 31);
  plan.set("planScope", "all");
  const std::vector<Row> rows{
      {"themeMode", [&] { settings.setThemeMode(ThemeMode::dark); }, 2, std::nullopt},
      {"meterBits", [&] { settings.setMeterBits(true); }, true, bits},
      {"iconMode", [&] { settings.setIconMode(IconMode::upload); }, 2, upload},
      {"menuBarStyle", [&] { settings.setMenuBarStyle(MenuBarStyle::colour); }, 2, colour},
      {"seed", [&] { settings.setSeed(QColor::fromRgba(0x80123456)); }, 0x80123456LL, accent},
      {"testSeconds", [&] { settings.setTestSeconds(6); }, 6, std::nullopt},
      {"testUnit", [&] { settings.setTestUnit(TestUnit::mbs); }, 1, std::nullopt},
      {"warnOnMobile", [&] { settings.setWarnOnMobile(false); }, false, std::nullopt},
      {"planScope",
       [&] {
         // Changes three stored keys in one call, yet must give one signal and one setConfig.
         settings.setPlan({10LL << 30, 31, PlanScope::all});
       },
       "all", plan},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // A new spy for each row starts its count at zero.
    QSignalSpy changed(&settings, &SettingsController::changed);
    host.calls.clear();
    row.set();
    EXPECT_EQ(changed.count(), 1);
    // Read before the event loop runs, so the setter itself must have saved the value by the time
    // it returns.
    EXPECT_EQ(storedOnDisk(row.key), row.stored);
    // Lets the host call go out. Without this it would be missed here and counted against the next
    // row.
    drainEvents();
    if (row.sentToHost) {
      // Stops the test on a mismatch, because the next line indexes the first call.
      ASSERT_EQ(host.methods(), std::vector<std::string>{"setConfig"});
      EXPECT_EQ(host.calls[0].arguments, Value(*row.sentToHost));
    } else {
      EXPECT_TRUE(host.calls.empty());
    }
  }
  EXPECT_EQ(settings.iconMode(), IconMode::upload);
  EXPECT_EQ(settings.testSeconds(), 6);
}

// Each bad plan breaks a single limit: bytes below 0 or above 1LL << 50, or a reset day below 1 or
// above 31. Their scope differs from the stored one, so a plan applied in part would show.
TEST_F(SettingsTest, APlanOutsideItsRangeIsRefusedAndChangesNothing) {
  SettingsController settings(preferences);
  // Starts from a plan unlike the defaults, so that a refusal which fell back to the defaults
  // would be noticed.
  ASSERT_TRUE(settings.setPlan({5LL << 20, 15, PlanScope::mobile}));
  drainEvents();
  QSignalSpy changed(&settings, &SettingsController::changed);
  host.calls.clear();
  for (const DataPlanSettings bad :
       {DataPlanSettings{-1, 1, PlanScope::all}, DataPlanSettings{(1LL << 50) + 1, 1, PlanScope::all},
        DataPlanSettings{1, 0, PlanScope::all}, DataPlanSettings{1, 32, PlanScope::all}})
    EXPECT_FALSE(settings.setPlan(bad)) << bad.planBytes << " on day " << bad.planResetDay;
  drainEvents();
  EXPECT_EQ(settings.plan(), (DataPlanSettings{5LL << 20, 15, PlanScope::mobile}));
  EXPECT_EQ(storedOnDisk("planBytes"), Value(5LL << 20));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsTest, TheMeterIsStartedAfterTheConfigurationAndStoppedAlone) {
  SettingsController settings(preferences);
  // Moves the configuration off its defaults, so that the later setConfig can be seen to carry
  // current values.
  settings.setMeterBits(true);
  drainEvents();
  host.calls.clear();

  awaitTask(settings.setMeterEnabled(false));
  EXPECT_EQ(host.methods(), std::vector<std::string>{"stopMeter"});
  // Only the end of the line is compared, which leaves out whatever the log puts before the level.
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" I Status bar meter disabled"));
  EXPECT_EQ(storedOnDisk("meterEnabled"), Value(false));

  host.calls.clear();
  awaitTask(settings.setMeterEnabled(true));
  // The order is part of the check: the host has the current configuration before it is told to
  // start the meter.
  EXPECT_EQ(host.methods(), (std::vector<std::string>{"setConfig", "startMeter"}));
  EXPECT_EQ(host.calls[0].arguments["unitBits"], Value(true));
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" I Status bar meter enabled"));
  EXPECT_TRUE(settings.meterEnabled());
}

TEST_F(SettingsTest, WithoutAHostTheSettingIsStillStored) {
  SettingsController settings(preferences);
  // With the host detached, both awaited tasks must still finish, and the new value must still
  // reach the file.
  MeterChannel::detach();
  awaitTask(settings.setMeterEnabled(false));
  awaitTask(settings.syncNative());
  EXPECT_EQ(storedOnDisk("meterEnabled"), Value(false));
}

TEST_F(SettingsTest, CrashReportConsentIsLoggedStoredAndAnnounced) {
  SettingsController settings(preferences);
  QSignalSpy changed(&settings, &SettingsController::changed);
  awaitTask(settings.setCrashReports(false));
  EXPECT_FALSE(settings.crashReports());
  EXPECT_EQ(storedOnDisk("crashReports"), Value(false));
  // Read before consent is switched back on, so it counts the first change alone.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" I Crash reports off"));
  awaitTask(settings.setCrashReports(true));
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" I Crash reports on"));
}

// Unlike the other setters tested here, this one saves its value without emitting changed.
TEST_F(SettingsTest, OnboardingIsStoredWithoutNotifying) {
  SettingsController settings(preferences);
  QSignalSpy changed(&settings, &SettingsController::changed);
  settings.setOnboarded();
  EXPECT_EQ(storedOnDisk("onboarded"), Value(true));
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(SettingsTest, ChangesFromTheHostsMenuAreStoredAndNeverSentBack) {
  SettingsController settings(preferences);
  drainEvents();  // its question about the panel
  host.calls.clear();
  // Style, mode and bits are the full state expected after the change, including what earlier rows
  // left behind, as one controller takes them all.
  struct Row {
    Map change;
    MenuBarStyle style;
    IconMode mode;
    bool bits;
  };
  // The third row mixes a string for a bool, a style name that is not taken and a number where a
  // name is expected; each is ignored and the state stays as it was. The fourth shows that
  // lockScreen is not taken from the host.
  const std::vector<Row> rows{
      {Map{{"menuBarStyle", "classic"}}, MenuBarStyle::classic, IconMode::total, false},
      {Map{{"iconMode", "download"}, {"unitBits", true}}, MenuBarStyle::classic, IconMode::download, true},
      {Map{{"unitBits", "yes"}, {"menuBarStyle", "twoLines"}, {"iconMode", 1}}, MenuBarStyle::classic,
       IconMode::download, true},
      {Map{{"lockScreen", false}}, MenuBarStyle::classic, IconMode::download, true},
  };
  for (const Row& row : rows) {
    QSignalSpy changed(&settings, &SettingsController::changed);
    auto reply = host.callApp("meterConfig", row.change);
    ASSERT_TRUE(reply && reply->isSuccess());
    // One signal for each call, whether it changes two settings, one or none.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.menuBarStyle(), row.style);
    EXPECT_EQ(settings.iconMode(), row.mode);
    EXPECT_EQ(settings.meterBits(), row.bits);
  }
  // The names sent by the host end up as numbers in the file: classic as 0 and download as 1.
  EXPECT_EQ(storedOnDisk("menuBarStyle"), Value(0));
  EXPECT_EQ(storedOnDisk("iconMode"), Value(1));
  EXPECT_EQ(storedOnDisk("meterBits"), Value(true));
  EXPECT_FALSE(storedOnDisk("lockScreen"));
  drainEvents();
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsTest, AGoneControllerNoLongerReceivesTheHostsChanges) {
  std::optional<engine::MethodResult> panelQuestion;
  // Keeps the question open, so that it can be answered after the controller is gone.
  host.answers["getPanel"] = [&](const Value&, const engine::MethodResult& r) { panelQuestion = r; };
  { SettingsController settings(preferences); }
  auto reply = host.callApp("meterConfig", Map{{"menuBarStyle", "classic"}});
  ASSERT_TRUE(reply && reply->isSuccess());
  EXPECT_FALSE(preferences.contains("menuBarStyle"));
  ASSERT_TRUE(panelQuestion);
  // No expectation follows directly: the late answer must simply not reach into the destroyed
  // controller. The panel call after it checks the same for news from the host.
  panelQuestion->success(Map{{"available", false}});
  reply = host.callApp("panel", Map{{"available", false}});
  ASSERT_TRUE(reply && reply->isSuccess());
}

TEST_F(SettingsTest, TheHostsAnswerAboutThePanelIsTakenAndAnnounced) {
  host.reply("getPanel", Map{{"available", false}});
  SettingsController settings(preferences);
  // Attached after construction and still expected to see the signal, so the answer has to arrive
  // later, through the event loop.
  QSignalSpy changed(&settings, &SettingsController::changed);
  ASSERT_TRUE(runUntil([&] { return !settings.panelAvailable(); }));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(engine::PreferencesStore(file).keys().empty()) << "reported by the host, never stored";
}

// The host's "panel" calls follow the question asked at start; each change is announced once, and news
// that comes while the question is out wins over its older answer.
TEST_F(SettingsTest, ThePanelFollowsTheHostsNewsEvenBeforeItsAnswer) {
  // Holds the unanswered question, which lets the test put the host's news before the answer.
  std::optional<engine::MethodResult> question;
  host.answers["getPanel"] = [&](const Value&, const engine::MethodResult& r) { question = r; };
  SettingsController settings(preferences);
  QSignalSpy changed(&settings, &SettingsController::changed);
  ASSERT_TRUE(runUntil([&] { return question.has_value(); }));
  EXPECT_TRUE(settings.panelAvailable()) << "until the host says otherwise";

  ASSERT_TRUE(host.callApp("panel", Map{{"available", false}}));
  EXPECT_FALSE(settings.panelAvailable());
  // Contradicts the news on purpose: if this answer were taken, the panel would become available
  // again and the count would rise to 2.
  question->success(Map{{"available", true}});
  drainEvents();
  EXPECT_FALSE(settings.panelAvailable()) << "the answer is older than the news";
  EXPECT_EQ(changed.count(), 1);

  host.callApp("panel", Map{{"available", false}});
  EXPECT_EQ(changed.count(), 1) << "no change, no announcement";
  host.callApp("panel", Map{{"available", true}});
  EXPECT_TRUE(settings.panelAvailable());
  EXPECT_EQ(changed.count(), 2);
}
