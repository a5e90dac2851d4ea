/*
 * Checks the settings screen from its parts up to the whole page. Plain tests call the layout and
 * text functions or drive a lone widget, while the fixture tests build the page over real
 * controllers and a fake host. In those, open() has to run first, because it creates the
 * controllers, hands them to the scope and then builds the screen that reads them. A test then
 * acts through clicks, keys or a message from the host, spins the event loop until the result
 * arrives, and compares the widgets, the controllers and the calls the host recorded.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/format.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/license_registry.h"
#include "app/core/theme/theme.h"
#include "app/core/update_checker.h"
#include "app/data/history_db.h"
#include "app/elements/app_message.h"
#include "app/elements/dialog_frame.h"
#include "app/elements/glass_card.h"
#include "app/elements/one_line_text.h"
#include "app/elements/pushed_page.h"
#include "app/features/history/history_controller.h"
#include "app/features/live/live_controller.h"
#include "app/features/live/live_controls.h"
#include "app/features/settings/accent_picker.h"
#include "app/features/settings/choice_tile.h"
#include "app/features/settings/data_plan_section.h"
#include "app/features/settings/licences_page.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/settings/swatch.h"
#include "app/features/settings/update_section.h"
#include "app/features/support/log_viewer_page.h"
#include "tests/app/core/fake_host.h"
#include "tests/support/await_task.h"

using engine::Map;

namespace {

// The moment passed in as "now", so the ages below come out the same whatever day the tests run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-16T12:00:00"), Qt::ISODate);

}  // namespace

// The numbers work out with swatches 48 wide. At 400, six would fit (6 * 48 + 5 * 12 = 348), but
// ten split evenly into 5 and 5, and that block is 5 * 48 + 4 * 12 = 288. At 588 all ten fit
// exactly (480 + 108), and at 200 three fit (168) where four would need 228. The wrapped blocks
// carry 0.02 of slack, while the one-row blocks take the full width.
TEST(SwatchLayout, TenSwatchesWrapIntoBalancedRows) {
  struct Case {
    double width;
    double spacing;
    double block;
    int firstRow;
  };
  for (const Case& c :
       {Case{400, 12, 288.02, 5}, Case{600, 12, 600, 10}, Case{588, 12, 588, 10}, Case{200, 12, 168.02, 3}}) {
    SCOPED_TRACE(c.width);
    EXPECT_DOUBLE_EQ(swatchSpacing(c.width), c.spacing);
    EXPECT_DOUBLE_EQ(swatchBlockWidth(c.width, c.spacing), c.block);
    QList<Swatch*> swatches;
    for (int i = 0; i < SwatchRow::kCount; ++i) swatches << new Swatch(QString::number(i), Qt::red, false);
    SwatchRow row(swatches);
    const QList<QPointF> at = row.positions(c.width);
    // The first row is the set of positions with y exactly 0, so the count shows where the
    // wrapping starts.
    const auto firstRow = std::count_if(at.begin(), at.end(), [](const QPointF& p) { return p.y() == 0; });
    EXPECT_EQ(firstRow, c.firstRow);
    EXPECT_EQ(at[1].x() - at[0].x(), Swatch::kSize + c.spacing);
  }
  // An unbounded width must still give a finite gap, or the positions worked out from it would be
  // meaningless.
  EXPECT_DOUBLE_EQ(swatchSpacing(std::numeric_limits<double>::infinity()), 12);
}

// Ages round down to the whole unit: 5 min 10 s reads as 5 min and 90 minutes as 1 h. Exactly 24
// hours is already "yesterday", 30 hours still is, and 49 hours has become 2 days. A missing time
// reads "never", which differs from any age.
TEST(UpdateTexts, TheTimeSinceTheLastCheckReadsNaturally) {
  struct Case {
    std::optional<qint64> secondsAgo;
    const char* text;
  };
  for (const Case& c : {Case{std::nullopt, "never"}, Case{30, "just now"}, Case{5 * 60 + 10, "5 min ago"},
                        Case{90 * 60, "1 h ago"}, Case{30 * 3600, "yesterday"}, Case{49 * 3600, "2 days ago"},
                        Case{24 * 3600, "yesterday"}, Case{9 * 86400, "9 days ago"}}) {
    const std::optional<QDateTime> last =
        c.secondsAgo ? std::optional<QDateTime>(kNow.addSecs(-*c.secondsAgo)) : std::nullopt;
    EXPECT_EQ(timeSinceCheck(last, kNow), QString::fromUtf8(c.text));
  }
}

// The desktop string is a colon-separated list, and GNOME counts in any position. A name that
// merely begins with GNOME does not: "GNOME-Flashback" and "GNOMEish" get the general tray
// wording, and so does an empty string.
TEST(NoPanelNote, NamesWhatWouldShowTheItemOnThisDesktop) {
  const QString gnome = QStringLiteral("gnome-shell-extension-appindicator");
  const QString tray = QStringLiteral("system tray");
  struct Case {
    const char* desktops;
    const QString& names;
  };
  for (const Case& c : {Case{"GNOME", gnome}, Case{"ubuntu:GNOME", gnome}, Case{"GNOME-Classic:gnome", gnome},
                        Case{"GNOME-Flashback", tray}, Case{"KDE", tray}, Case{"sway", tray}, Case{"", tray},
                        Case{"XFCE:GNOMEish", tray}}) {
    SCOPED_TRACE(c.desktops);
    const QString note = noPanelNote(QString::fromUtf8(c.desktops));
    EXPECT_TRUE(note.startsWith(QStringLiteral("This desktop shows no panel item")));
    EXPECT_TRUE(note.contains(c.names));
    // The case holds a reference to one of the two names above, so comparing addresses tells which
    // one it expects; the note must then leave the other one out.
    EXPECT_FALSE(note.contains(&c.names == &gnome ? tray : gnome));
  }
}

// Each slider's own value, thumb and spoken value are the limited value the colour uses, so the keys
// move it at once from either end.
TEST(AccentPicker, SlidersShowAndReadTheLimitedValueTheColourUses) {
  // Filled by the picker's callback, and compared with body.colour() after a drag to show that the
  // listener hears the same limited colour the picker holds.
  QColor reported;
  PickerBody body(QColor::fromRgba(0xFFFF6D00), [&](QColor colour) { reported = colour; });
  body.resize(352, 300);
  const QList<GradientSlider*> sliders = body.sliders();
  ASSERT_EQ(sliders.size(), 3);
  // Sliders work in shares from 0 to 1 while hue() is in degrees, so both the hue's upper limit
  // and its used value are divided by 360 here. The lambdas read the body when called, so they
  // follow each change.
  const struct {
    const char* name;
    double lowest, highest;
    std::function<double()> used;  // what the colour takes, as a share of the slider
    const char* lowestSpoken;
  } cases[] = {
      {"Hue", 0, PickerBody::kMaxHue / 360, [&] { return body.hue() / 360; }, "0%"},
      {"Saturation", PickerBody::kMinSaturation, 1, [&] { return body.saturation(); }, "15%"},
      {"Brightness", PickerBody::kMinValue, 1, [&] { return body.brightness(); }, "35%"},
  };
  for (int i = 0; i < 3; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    GradientSlider* slider = sliders[i];
    slider->resize(352, slider->sizeHint().height());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(access, nullptr);

    QTest::mouseMove(slider, QPoint(200, slider->height() - 5));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(200, slider->height() - 5));
    // The move is built by hand so that it carries the left button as held and a point 20 pixels
    // beyond the left edge. The slider has to clamp it to its lowest value, which for saturation
    // is 0.15 and not 0.
    QMouseEvent drag(QEvent::MouseMove, QPointF(-20, slider->height() - 5), slider->mapToGlobal(QPointF(-20, 0)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(slider, &drag);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, slider->height() - 5));
    EXPECT_DOUBLE_EQ(slider->value(), c.lowest) << "the thumb stops where the colour stops";
    EXPECT_DOUBLE_EQ(c.used(), c.lowest);
    EXPECT_EQ(access->text(QAccessible::Value), QString::fromUtf8(c.lowestSpoken));
    EXPECT_EQ(access->valueInterface()->minimumValue().toDouble(), c.lowest);
    // At the lower limit a step down leads nowhere, so the spoken description has to name the
    // limit itself as the next lower value.
    EXPECT_TRUE(access->text(QAccessible::Description).endsWith(QStringLiteral("decreases to ") + c.lowestSpoken));
    EXPECT_EQ(reported, body.colour());

    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(slider->value(), c.highest);
    EXPECT_NEAR(c.used(), c.highest, 1e-12);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("100%"));
    QTest::keyClick(slider, Qt::Key_Home);
    // Starting from Home, a single Right must already change the value. If the slider kept an
    // unlimited position below the limit, the first presses would be used up getting back to it.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_NEAR(slider->value(), c.lowest + GradientSlider::kKeyStep, 1e-9) << "one press from the end moves it";
    EXPECT_NEAR(c.used(), slider->value(), 1e-9);
    QTest::keyClick(slider, Qt::Key_PageUp);
    // The 0.11 is the Right press and the Page Up together, counted from the lower limit:
    // saturation goes from 0.15 to 0.26 and brightness from 0.35 to 0.46.
    EXPECT_NEAR(slider->value(), c.lowest + 0.11, 1e-9);
  }
  // A colour outside the limits starts at them, the sliders and the colour agreeing.
  PickerBody grey(QColor(40, 40, 40), {});
  // This grey has saturation 0 and brightness 40 / 255, about 0.16. Both lie under the limits of
  // 0.15 and 0.35, so both are raised as the picker is built.
  EXPECT_DOUBLE_EQ(grey.sliders()[1]->value(), grey.saturation());
  EXPECT_DOUBLE_EQ(grey.saturation(), PickerBody::kMinSaturation);
  EXPECT_DOUBLE_EQ(grey.sliders()[2]->value(), PickerBody::kMinValue);

  // Each channel is padded to two digits, so 10 becomes 0A, and the alpha byte is dropped from the
  // code.
  EXPECT_EQ(PickerBody::hexCode(QColor(10, 11, 12)), QStringLiteral("#0A0B0C"));
  EXPECT_EQ(PickerBody::hexCode(QColor::fromRgba(0x80FF6D00)), QStringLiteral("#FF6D00"));
}

// The accessible action moves by 5 points and stops at the ends: 57% offers 62% and 52%, and 98%
// goes to 100% and not 103%. The step down that follows starts from the clamped value, which is
// why it lands on 95%.
TEST(AccentPicker, ScreenReadersHearAPercentageAndCanStepTheSlider) {
  double reported = -1;
  GradientSlider slider(QStringLiteral("Saturation"), 0.57, {Qt::white, Qt::red}, [&](double v) { reported = v; });
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&slider);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->role(), QAccessible::Slider);
  EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Saturation"));
  EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("57%"));
  EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("Increases to 62%, decreases to 52%"));
  access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_NEAR(reported, 0.62, 1e-9);
  slider.change(0.98);
  access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_DOUBLE_EQ(reported, 1.0);
  access->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_NEAR(reported, 0.95, 1e-9);
}

TEST(Licences, ThePackagesAreListedWithTheirCounts) {
  EXPECT_EQ(licenceCountText(0), QStringLiteral("No licences."));
  EXPECT_EQ(licenceCountText(1), QStringLiteral("1 licence."));
  EXPECT_EQ(licenceCountText(3), QStringLiteral("3 licences."));
  // The registry is shared by the whole process, so it is emptied before the test, to give an
  // exact list, and again at the end, so that the two made-up entries don't reach other tests.
  LicenseRegistry::reset();
  registerComponentLicenses();
  // One entry may name several packages, and its text is then listed under each of them. "Outfit"
  // and "Qt" share "extra" here, and "Manrope" has its own entry.
  LicenseRegistry::addLicense([] { return QList<LicenseEntry>{{{"Manrope"}, "OFL"}, {{"Outfit", "Qt"}, "extra"}}; });
  const QList<LicencedPackage> packages = licencedPackages(LicenseRegistry::licenses());
  QStringList names;
  for (const LicencedPackage& package : packages) {
    names << package.name;
    for (const QString& text : package.texts) EXPECT_FALSE(text.trimmed().isEmpty()) << package.name.toStdString();
  }
  // The order ignores case, or "libcurl" would come after "SQLite". Each name appears once even
  // when several entries mention it.
  EXPECT_EQ(names, (QStringList{"ICU", "libcurl", "Manrope", "OpenSSL", "Outfit", "QCoro", "Qt", "SQLite"}));
  // Index 6 is Qt. It gathers the text registered with the app's components, which comes first,
  // and "extra" from the entry above.
  EXPECT_EQ(packages[6].texts.size(), 2);
  EXPECT_TRUE(packages[6].texts[0].contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
  LicenseRegistry::reset();
}

namespace {

// The page in a window of a given size over real controllers, a fake host on the real channels and
// a results database of its own.
struct SettingsScreenTest : ::testing::Test {
  // Members are built in the order they are declared, so the directory must come before the
  // preferences and the database that take paths inside it. It is also destroyed after them.
  QTemporaryDir dir;
  engine::PreferencesStore preferences{dir.filePath("app.json")};
  FakeHost host;
  std::unique_ptr<SettingsController> settings;
  std::unique_ptr<UpdateChecker> updates;
  std::unique_ptr<LiveController> live;
  std::shared_ptr<HistoryDb> db = awaitTask(HistoryDb::open(dir.filePath("speed_tests.db")));
  HistoryController history{db};
  ControllerScope scope;
  std::unique_ptr<QWidget> window;
  SettingsScreen* screen = nullptr;
  // Read by the host's answer at the time of the call, so a test can change it between two reads
  // and see whether the screen asked again.
  bool loginOn = true;
  std::optional<ReleaseInfo> release;
  // While true, an update check stays in progress, which lets a test look at the page in that
  // state. Clearing it lets the fetch finish.
  bool holdFetch = false;
  // Results of calls a test has chosen to leave unanswered; calling success() on one later
  // completes it.
  std::vector<engine::MethodResult> heldLogs;

  // The answers are in place before any controller exists, so calls made during start-up already
  // find one. Usage starts at zero under today's key.
  SettingsScreenTest() {
    host.reply("getToday",
               Map{{"day", dayKey().toStdString()}, {"wifiRx", 0}, {"wifiTx", 0}, {"mobileRx", 0}, {"mobileTx", 0}});
    host.reply("hasMobileData", false);
    for (const char* method : {"setConfig", "startMeter", "stopMeter", "clearUsage"}) host.reply(method, true);
    // A function and not a stored reply, because the value has to be looked up in loginOn for each
    // call.
    host.answers["getLaunchAtLogin"] = [this](const engine::Value&, const engine::MethodResult& r) {
      r.success(loginOn);
    };
  }
  // The window goes first, so no widget is left when the live controller is disposed of. Doing
  // this in the destructor body means the host and the other members still exist at that point.
  // The check covers a test that ends before open() has made the controller.
  ~SettingsScreenTest() override {
    window.reset();
    if (live) live->dispose();
  }

  // Kept apart from the constructor so that a test can first write preferences, load the history
  // or change the host's answers. The order inside matters: the values go into the scope and the
  // scope is attached to the window before the screen is created in that window.
  void open(QSize size = {1120, 760}) {
    settings = std::make_unique<SettingsController>(preferences);
    // The two coroutines stand in for the website and the installed version. The release is read
    // when the fetch is let go, so a test can set it at any time before that. Waiting in 10 ms
    // sleeps keeps the event loop running, and the page goes on updating meanwhile.
    updates = std::make_unique<UpdateChecker>(
        preferences,
        [this]() -> QCoro::Task<std::optional<ReleaseInfo>> {
          while (holdFetch) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
          co_return std::optional<ReleaseInfo>(release);
        },
        []() -> QCoro::Task<AppVersion> {
          co_return AppVersion{QStringLiteral("1.0.0"), QStringLiteral("1")};
        });
    live = std::make_unique<LiveController>();
    scope.provideValue(*settings);
    scope.provideValue(*updates);
    scope.provideValue(*live);
    scope.provideValue(history);
    awaitTask(updates->init());
    window = std::make_unique<QWidget>();
    scope.attach(window.get());
    applyTheme(window.get(), buildTheme(QColor(kDefaultAccent), Brightness::light));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new SettingsScreen(window.get());
    layout->addWidget(screen);
    window->resize(size);
    window->show();
    // Waits for the call as well as the value. The value alone could match before the host had
    // been asked, if the screen happened to start out equal to loginOn.
    ASSERT_TRUE(runUntil([&] { return count("getLaunchAtLogin") >= 1 && screen->launchAtLogin() == loginOn; }));
  }

  // Counts from the start of the test, including calls made while the page opened. Tests that need
  // an exact number of later calls take a starting count first.
  int count(const std::string& method) const {
    return int(std::count_if(host.calls.begin(), host.calls.end(),
                             [&](const engine::MethodCall& call) { return call.method == method; }));
  }
  // The newest call of `method`; other calls (a usage refresh, the plan) may have come after it.
  const engine::MethodCall& lastCall(const std::string& method) const {
    // Searches from the back and dereferences the result, so the method must have been called at
    // least once; the tests make sure of that with count() beforehand.
    return *std::find_if(host.calls.rbegin(), host.calls.rend(),
                         [&](const engine::MethodCall& call) { return call.method == method; });
  }
  // The label has to belong to a choice tile, as the cast is not checked at run time. A null row
  // stays null.
  ChoiceTile* tile(const QString& label) const { return static_cast<ChoiceTile*>(screen->row(label)); }
  // Empty when no message is showing, so a test can compare it without a null check.
  QString message() const {
    AppMessage* shown = AppMessage::current(window.get());
    return shown ? shown->text() : QString();
  }
  // Null when no dialog is in the window, which is how the tests tell that one has opened or
  // closed. sheet() works the same way.
  DialogFrame* dialog() const { return window->findChild<DialogFrame*>(); }
  ChoiceSheet* sheet() const { return window->findChild<ChoiceSheet*>(); }
};

}  // namespace

TEST_F(SettingsScreenTest, TheMeterSwitchOpensAndClosesItsRows) {
  open();
  ASSERT_TRUE(screen->meterSwitch()->isOn());
  EXPECT_TRUE(screen->meterDetails()->isVisible());
  EXPECT_EQ(screen->meterSwitch()->title(), QStringLiteral("Show live speed in the panel"));
  EXPECT_EQ(screen->loginSwitch()->subtitle(), QStringLiteral("Start measuring when you log in"));
  EXPECT_TRUE(screen->loginSwitch()->isOn());

  // Changed before the click, so that the switch going off can be explained by nothing but a
  // second read from the host.
  loginOn = false;
  screen->meterSwitch()->toggle()->click();
  ASSERT_TRUE(runUntil([&] { return count("stopMeter") == 1 && !screen->meterDetails()->isVisible(); }, 3000));
  EXPECT_FALSE(settings->meterEnabled());
  ASSERT_TRUE(runUntil([&] { return !screen->launchAtLogin(); }));  // read again after the switch

  // Set while the rows are closed, so the subtitle checked at the end shows that hidden rows take
  // up changes too.
  settings->setMeterBits(true);
  screen->meterSwitch()->toggle()->click();
  ASSERT_TRUE(runUntil([&] { return count("startMeter") >= 1 && screen->meterDetails()->isVisible(); }, 3000));
  // An opened section must end with no height limit. If the limit used for opening stayed behind,
  // rows that grow later would be cut off.
  ASSERT_TRUE(runUntil([&] { return screen->meterDetails()->maximumHeight() == QWIDGETSIZE_MAX; }));
  EXPECT_GT(screen->meterDetails()->height(), 0);
  EXPECT_EQ(tile(QStringLiteral("Speed unit"))->subtitle(), QStringLiteral("Kbps · Mbps"));
}

// The note comes and goes with the host's news, without a new screen, and a screen reader reads it.
TEST_F(SettingsScreenTest, TheNoPanelNoteFollowsTheHost) {
  open();
  QLabel* note = screen->panelNote();
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());

  // The top of the rows without the note. The note must later take exactly this position, and the
  // rows must return to it once the note has gone.
  const int detailsTop = screen->meterDetails()->y();
  ASSERT_TRUE(host.callApp("panel", Map{{"available", false}}));
  EXPECT_TRUE(note->isVisible());
  // The note is visible as soon as the host's message is handled, but the rows below may move down
  // over several frames, hence the wait.
  ASSERT_TRUE(runUntil([&] { return screen->meterDetails()->y() > detailsTop; })) << "room made under the switch";
  EXPECT_EQ(note->y(), detailsTop);
  // The label's height must match its wrapped text at the current width, otherwise the last line
  // would be clipped or a gap left.
  EXPECT_EQ(note->height(), note->heightForWidth(note->width()));
  EXPECT_TRUE(note->wordWrap());
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(note);
  ASSERT_NE(access, nullptr);
  // The wording depends on the desktop the test runs under, so the expected text is built from the
  // same environment variable.
  EXPECT_EQ(access->text(QAccessible::Name), noPanelNote(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
  EXPECT_FALSE(access->state().invisible);

  ASSERT_TRUE(host.callApp("panel", Map{{"available", true}}));
  EXPECT_FALSE(note->isVisible());
  EXPECT_TRUE(runUntil([&] { return screen->meterDetails()->y() == detailsTop; }));
}

// Units are binary, so 2.5 GB is 2.5 * 2^30 = 5 * 2^29 = 2684354560 bytes, and 1048576 GB is 2^20
// * 2^30 = 2^50, the largest amount accepted. 1e30 is a valid number far outside 64 bits, so the
// limit has to be applied before the conversion to an integer. "nan" can be read as a double but
// is refused as not a number. Spaces around the number are ignored, whereas a unit typed after it
// is not.
TEST(AllowanceInput, ReadsTheAmountOrSaysWhatIsWrong) {
  struct Case {
    const char* text;
    AllowanceUnit unit;
    std::variant<std::int64_t, QString> result;
  };
  const QString notNumber = QStringLiteral("Enter the allowance as a number, for example 10.");
  const QString notPositive = QStringLiteral("The allowance must be more than 0.");
  const QString tooLarge = QStringLiteral("The allowance can be at most 1 PB.");
  const Case cases[] = {
      {"10", AllowanceUnit::gb, std::int64_t{10} << 30},
      {" 2.5 ", AllowanceUnit::gb, std::int64_t{5} << 29},
      {"500", AllowanceUnit::mb, std::int64_t{500} << 20},
      {"1048576", AllowanceUnit::gb, std::int64_t{1} << 50},  // exactly 1 PB
      {"1048577", AllowanceUnit::gb, tooLarge},
      {"1e30", AllowanceUnit::mb, tooLarge},
      {"0", AllowanceUnit::gb, notPositive},
      {"-3", AllowanceUnit::mb, notPositive},
      {"", AllowanceUnit::gb, notNumber},
      {"ten", AllowanceUnit::gb, notNumber},
      {"10 GB", AllowanceUnit::gb, notNumber},
      {"nan", AllowanceUnit::gb, notNumber},
  };
  for (const Case& c : cases) EXPECT_EQ(parseAllowance(QString::fromUtf8(c.text), c.unit), c.result) << c.text;
}

TEST_F(SettingsScreenTest, TheDataPlanSectionRefusesABadAllowanceAndStoresAGoodOne) {
  open();
  auto* section = screen->findChild<DataPlanSection*>();
  ASSERT_TRUE(section);
  auto* field = section->findChild<QLineEdit*>(QStringLiteral("plan-allowance"));
  auto* error = section->findChild<QWidget*>(QStringLiteral("plan-allowance-error"));
  auto* planSwitch = section->findChild<SwitchRow*>();
  ASSERT_TRUE(field && error && planSwitch);
  EXPECT_FALSE(planSwitch->isOn());
  EXPECT_FALSE(field->isVisible()) << "the plan's rows open with the switch";

  planSwitch->toggle()->click();
  // Turning the switch on with no allowance entered activates a plan at once, with 10 GB as its
  // starting amount.
  ASSERT_TRUE(runUntil([&] { return settings->plan().active(); }));
  EXPECT_EQ(settings->plan().planBytes, std::int64_t{10} << 30);
  EXPECT_TRUE(field->isVisible());

  // One entry for each kind of refusal: zero, negative, not a number, and above the limit of
  // 1048576 GB. The stored 10 GB must survive all four, and the field must also explain the error
  // to a screen reader.
  for (const char* bad : {"0", "-1", "lots", "2000000"}) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(bad));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(error->isVisible()) << bad;
    EXPECT_FALSE(field->accessibleDescription().isEmpty()) << bad;
    EXPECT_EQ(settings->plan().planBytes, std::int64_t{10} << 30) << bad;
  }
  // Selecting first makes the typing replace the refused text, which is still in the field.
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("7.5"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(error->isVisible());
  // 7.5 GB is 15 * 2^29 = 8053063680 bytes, a whole number, so the comparison can be exact.
  EXPECT_EQ(settings->plan().planBytes, std::int64_t{15} << 29);
  ASSERT_TRUE(runUntil([&] { return count("setConfig") >= 2; }));
  const Map* sent = lastCall("setConfig").arguments.asMap();
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent->find("planBytes"), engine::Value(std::int64_t{15} << 29));
}

// The host's reply is the state that now holds and not a sign of success. Asked to turn the
// setting off, it answers true, so the switch has to go back to on although the user clicked it
// off.
TEST_F(SettingsScreenTest, LaunchAtLoginShowsWhatTheHostAccepted) {
  open();
  host.reply("setLaunchAtLogin", true);  // the system keeps it on
  screen->loginSwitch()->toggle()->click();
  ASSERT_TRUE(runUntil([&] { return count("setLaunchAtLogin") == 1; }));
  EXPECT_EQ(lastCall("setLaunchAtLogin").arguments, engine::Value(Map{{"enabled", false}}));
  ASSERT_TRUE(runUntil([&] { return screen->loginSwitch()->isOn(); }));
  EXPECT_TRUE(screen->launchAtLogin());
}

// The row holds nine presets followed by the custom swatch. A seed equal to a preset selects that
// preset and leaves the custom swatch without a colour; any other seed selects the custom swatch
// and is shown in it.
TEST_F(SettingsScreenTest, TheSwatchesShowThePresetOrTheCustomAccent) {
  open();
  const QList<Swatch*> swatches = screen->swatchRow()->swatches();
  ASSERT_EQ(swatches.size(), 10);
  EXPECT_TRUE(swatches[0]->isSelected());
  EXPECT_EQ(swatches[0]->accessibleName(), QStringLiteral("Orange accent"));
  EXPECT_FALSE(swatches[9]->isSelected());
  EXPECT_FALSE(swatches[9]->colour());  // the rainbow and the pen

  swatches[4]->click();
  EXPECT_EQ(settings->seed().rgba(), 0xFF3D5AFEu);
  EXPECT_TRUE(swatches[4]->isSelected());
  EXPECT_FALSE(swatches[0]->isSelected());

  settings->setSeed(QColor::fromRgba(0xFF123456));
  EXPECT_TRUE(swatches[9]->isSelected());
  EXPECT_EQ(swatches[9]->colour(), QColor::fromRgba(0xFF123456));
  EXPECT_TRUE(std::none_of(swatches.begin(), swatches.end() - 1, [](Swatch* s) { return s->isSelected(); }));
}

TEST_F(SettingsScreenTest, TheCustomSwatchAppliesOnlyAPickedColour) {
  open();
  Swatch* custom = screen->swatchRow()->swatches().back();
  // Cancelling comes first because that pass expects the default accent, which the applying pass
  // then replaces.
  for (const bool apply : {false, true}) {
    custom->click();
    ASSERT_TRUE(runUntil([&] { return dialog() != nullptr; }));
    PickerBody* body = dialog()->findChild<PickerBody*>();
    ASSERT_NE(body, nullptr);
    QTest::keyClick(body->sliders()[0], Qt::Key_PageUp);  // a new hue
    // Read before the button is clicked, since the picker goes away with its dialog.
    const QColor picked = body->colour();
    dialog()->actionButtons()[apply ? 0 : 1]->click();
    ASSERT_TRUE(runUntil([&] { return dialog() == nullptr; }));
    // Lets late events run, so a colour applied after the dialog closed would still be caught in
    // the cancelled pass.
    drainEvents();
    EXPECT_EQ(settings->seed().rgba(), apply ? picked.rgba() : 0xFFFF6D00u) << apply;
  }
  EXPECT_TRUE(custom->isSelected());
}

TEST_F(SettingsScreenTest, ATileOpensASheetThatTheKeyboardDrives) {
  open();
  ChoiceTile* style = tile(QStringLiteral("Panel style"));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->subtitle(), QStringLiteral("One line · ↓ 10 KB/s ↑ 5 KB/s"));
  style->setFocus();
  QTest::keyClick(style, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  ASSERT_EQ(sheet()->choiceButtons().size(), 3);
  EXPECT_TRUE(sheet()->choiceButtons()[0]->isChecked());
  // Keys go to whichever widget has the focus, so this also requires the sheet to have taken the
  // focus when it opened.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(settings->menuBarStyle(), MenuBarStyle::oneLine);

  // Taken before the sheet opens. The two Down presses go from the first choice to the third, and
  // the later check expects a single new call, for the choice confirmed with Return.
  const int configs = count("setConfig");
  QTest::keyClick(style, Qt::Key_Space);
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(settings->menuBarStyle(), MenuBarStyle::colour);
  EXPECT_EQ(style->subtitle(), QStringLiteral("Two lines, colour arrows"));
  ASSERT_TRUE(runUntil([&] { return count("setConfig") == configs + 1; }));
  EXPECT_EQ(lastCall("setConfig").arguments["menuBarStyle"], engine::Value("colour"));
}

TEST_F(SettingsScreenTest, OnlyAPressBesideTheSheetClosesIt) {
  open();
  ChoiceTile* style = tile(QStringLiteral("Speed unit"));
  ASSERT_NE(style, nullptr);
  const QVariant before = style->current();
  style->setFocus();
  QTest::keyClick(style, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  // Kept to compare with later, so that a sheet which closed and was replaced by a new one would
  // not pass as still open.
  ChoiceSheet* shown = sheet();
  QWidget* panel = shown->choiceButtons().first()->parentWidget();
  // The bottom of a QRect is its last row inside, so a panel resting on the lower edge ends at
  // height - 1. Clicking before it has come to rest could miss the intended spot.
  ASSERT_TRUE(runUntil([&] { return panel->geometry().bottom() == shown->height() - 1; }));  // risen
  auto* heading = panel->findChild<OneLineText*>();
  ASSERT_NE(heading, nullptr);
  // On the heading, in the padding at its side and below the last choice: the sheet stays.
  for (const auto& [target, at] : {std::pair<QWidget*, QPoint>{heading, heading->rect().center()},
                                   {panel, QPoint(4, panel->height() / 2)},
                                   {panel, QPoint(panel->width() / 2, panel->height() - 4)},
                                   {panel, QPoint(panel->width() / 2, 6)}}) {
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    // Gives a wrongly started closing time to take effect before the check.
    drainEvents(20);
    ASSERT_EQ(sheet(), shown) << at.x() << "," << at.y();
  }
  // Near the top of the sheet widget, which is above the panel with the choices.
  QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(shown->width() / 2, 10));
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(style->current(), before) << "closed with no choice";
}

// Each message carries a single setting, as one choice in the tray would. There is no waiting in
// between, so the subtitle has to be up to date by the time the host's call returns.
TEST_F(SettingsScreenTest, AChangeMadeInTheTrayMenuShowsOnTheOpenPage) {
  open();
  host.callApp("meterConfig", Map{{"menuBarStyle", "classic"}});
  EXPECT_EQ(tile(QStringLiteral("Panel style"))->subtitle(), QStringLiteral("Two lines, small"));
  host.callApp("meterConfig", Map{{"iconMode", "upload"}});
  EXPECT_EQ(tile(QStringLiteral("Panel shows"))->subtitle(), QStringLiteral("Upload only"));
  host.callApp("meterConfig", Map{{"unitBits", true}});
  EXPECT_EQ(tile(QStringLiteral("Speed unit"))->subtitle(), QStringLiteral("Kbps · Mbps"));
}

TEST_F(SettingsScreenTest, TheUpdateSectionFollowsTheChecker) {
  // Stored before open(), because the checker loads its state there. The age is measured against
  // the real clock; 90 minutes sits in the middle of the hour, so a slow run still reads as 1 h.
  preferences.set("update.lastChecked", QDateTime::currentDateTime().addSecs(-90 * 60).toMSecsSinceEpoch());
  open();
  auto* section = screen->findChild<UpdateSection*>();
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->titleText(), QStringLiteral("Check for updates"));
  EXPECT_EQ(section->subtitleText(), QStringLiteral("Checked automatically once a week · last 1 h ago"));
  EXPECT_EQ(static_cast<QAbstractButton*>(section->action())->text(), QStringLiteral("Check now"));

  // Holding the fetch keeps the checking state on the page long enough to examine it. The texts
  // are compared straight after the click, so the change must not wait for the network.
  holdFetch = true;
  release = ReleaseInfo{QStringLiteral("1.1.0"), QStringLiteral("https://tavelin.app/download/"), {}, {}};
  static_cast<QAbstractButton*>(section->action())->click();
  EXPECT_EQ(section->titleText(), QStringLiteral("Checking for updates…"));
  EXPECT_EQ(section->subtitleText(), QStringLiteral("Contacting the website"));
  EXPECT_EQ(qobject_cast<QAbstractButton*>(section->action()), nullptr);  // a spinner, no "Check now"
  holdFetch = false;
  ASSERT_TRUE(runUntil([&] { return updates->status() == UpdateStatus::available; }));
  EXPECT_EQ(section->titleText(), QStringLiteral("Version 1.1.0 is available"));
  EXPECT_EQ(section->subtitleText(), QStringLiteral("You have 1.0.0. Click Update to open the download page."));
  EXPECT_EQ(static_cast<QAbstractButton*>(section->action())->text(), QStringLiteral("Update"));
}

// The status card offering an update is tinted all over, not only at its edge; the App's own card
// beside it shows the plain fill.
TEST_F(SettingsScreenTest, AnOfferedUpdateTintsTheStatusCard) {
  open();
  auto* section = screen->findChild<UpdateSection*>();
  ASSERT_NE(section, nullptr);
  // Limited to direct children so that cards nested deeper can't shift the indexes: 0 is the App's
  // own card and 1 the status card.
  const QList<GlassCard*> cards = section->findChildren<GlassCard*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(cards.size(), 2);
  // Inside the padding, clear of the edge and the content.
  const auto fill = [](GlassCard* card) { return card->grab().toImage().pixelColor(card->width() / 2, 8); };
  // The two fills match before the offer, so a difference afterwards comes from the update and not
  // from the cards' positions.
  EXPECT_EQ(fill(cards[1]), fill(cards[0]));
  release = ReleaseInfo{QStringLiteral("1.1.0"), QStringLiteral("https://tavelin.app/download/"), {}, {}};
  static_cast<QAbstractButton*>(section->action())->click();
  ASSERT_TRUE(runUntil([&] { return updates->status() == UpdateStatus::available; }));
  const QColor plain = fill(cards[0]), tinted = fill(cards[1]);
  // The accent gives the direction of the tint. With a plain channel of 250 and an accent of 0, a
  // tinted 230 passes because it lies closer to the accent, and a 255 would not.
  const QColor accent = Theme::of(section).brand.accent;
  EXPECT_NE(tinted, plain);
  // Towards the accent in every channel that differs.
  for (const auto& [p, t, a] : {std::tuple{plain.red(), tinted.red(), accent.red()},
                                {plain.green(), tinted.green(), accent.green()},
                                {plain.blue(), tinted.blue(), accent.blue()}})
    EXPECT_LE(std::abs(a - t), std::abs(a - p));
}

TEST_F(SettingsScreenTest, DataIsClearedOnlyAfterAConfirmation) {
  awaitTask(history.load());
  open();
  struct Case {
    QString row;
    QString title;
  };
  for (const Case& c : {Case{"Clear speed test history", "Clear speed test history?"},
                        Case{"Reset data usage stats", "Reset data usage?"}}) {
    SCOPED_TRACE(c.row.toStdString());
    // Each row is first cancelled and then confirmed, so the cancelled pass runs while there is
    // still nothing cleared and no earlier message on the page.
    for (const bool confirm : {false, true}) {
      QTest::keyClick(screen->row(c.row), Qt::Key_Return);
      ASSERT_TRUE(runUntil([&] { return dialog() != nullptr; }));
      QList<QPushButton*> actions = dialog()->actionButtons();
      ASSERT_EQ(actions.size(), 2);
      EXPECT_EQ(actions[0]->text(), QStringLiteral("Delete"));
      actions[confirm ? 0 : 1]->click();
      ASSERT_TRUE(runUntil([&] { return dialog() == nullptr; }));
      if (confirm) {
        ASSERT_TRUE(runUntil([&] { return message() == QStringLiteral("Done"); }, 3000));
      }
      drainEvents();
      EXPECT_EQ(message(), confirm ? QStringLiteral("Done") : QString());
      // A "Done" left over from this pass would satisfy the next wait before anything had been
      // deleted.
      if (AppMessage* shown = AppMessage::current(window.get())) shown->dismiss();
      drainEvents();
    }
  }
  // Four dialogs were answered, but only the confirmed usage reset goes to the host; the speed
  // test history is not cleared through this call.
  EXPECT_EQ(count("clearUsage"), 1);
}

TEST_F(SettingsScreenTest, TheLogViewerCopiesOnlyOnceTheReportIsCollected) {
  open();
  // Replaces the usual immediate answer by keeping the result, so the viewer stays in its
  // collecting state until the test completes the call.
  host.answers["getNativeLogs"] = [this](const engine::Value&, const engine::MethodResult& r) {
    heldLogs.push_back(r);
  };
  QTest::keyClick(screen->row(QStringLiteral("View app logs")), Qt::Key_Return);
  ASSERT_EQ(PushedPage::pages(screen).size(), 1);
  auto* viewer = qobject_cast<LogViewerPage*>(PushedPage::pages(screen)[0]->content());
  ASSERT_NE(viewer, nullptr);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ASSERT_TRUE(runUntil([&] { return !heldLogs.empty(); }));
  EXPECT_FALSE(viewer->copyButton()->isEnabled());
  // Called directly because a disabled button ignores clicks. The method must refuse by itself
  // while there is no report, leaving the marker text on the clipboard.
  viewer->copyLogs();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  heldLogs.front().success("12-16 09:00:00.000 Meter started (panel on)");
  ASSERT_TRUE(runUntil([&] { return viewer->report().has_value(); }));
  EXPECT_TRUE(viewer->copyButton()->isEnabled());
  viewer->copyButton()->click();
  // Compares just the end, since the report may put other text ahead of the host's log.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("Meter started (panel on)")));
  EXPECT_EQ(message(), QStringLiteral("Logs copied"));
  viewer->backButton()->click();
  ASSERT_TRUE(runUntil([&] { return PushedPage::pages(screen).isEmpty(); }));
}
