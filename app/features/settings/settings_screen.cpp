/*
 * Builds the settings page as one scrolling column of cards and keeps its controls in step with
 * the SettingsController. A control hands the user's choice to a controller setter or to a
 * coroutine of the screen, and _refresh writes the stored values back into the controls. The
 * section builders create the widgets _refresh dereferences, so all of them must run before its
 * first call. The launch-at-login state is the exception: it comes from MeterChannel and is kept
 * in the screen itself. The coroutines can outlive the screen, so they check a QPointer after a
 * wait before touching it.
 */
#include "app/features/settings/settings_screen.h"

#include <algorithm>

#include <qcoro/qcorotimer.h>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/app_config.h"
#include "app/core/app_icons.h"
#include "app/core/error_hooks.h"
#include "app/core/frame_pacing.h"
#include "app/core/meter_channel.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/accessible_role.h"
#include "app/elements/app_dialog.h"
#include "app/elements/app_message.h"
#include "app/elements/glass_card.h"
#include "app/elements/one_line_text.h"
#include "app/elements/section_title.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/history/history_controller.h"
#include "app/features/live/live_controller.h"
#include "app/features/live/live_controls.h"
#include "app/features/settings/accent_picker.h"
#include "app/features/settings/choice_tile.h"
#include "app/features/settings/data_plan_section.h"
#include "app/features/settings/licences_page.h"
#include "app/features/settings/swatch.h"
#include "app/features/settings/update_section.h"
#include "app/features/support/bug_report.h"
#include "app/features/support/support_section.h"

namespace {

// Built on the first call and then shared, so painting a segment does not build the text theme
// again.
const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

constexpr int kSectionGap = 8;
constexpr int kResetPauseMs = 300;

// Labels, icons and buttons share one index, which is also the number of the ThemeMode: a click on
// index 1 sends ThemeMode(1). A new order here must match the enum.
const QString kSegmentLabels[] = {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")};
const QString kSegmentIcons[] = {QStringLiteral("monitor"), QStringLiteral("sun"), QStringLiteral("moon")};

// One part of the theme control: checked when it is the theme mode shown.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& label, const QString& icon, const ThemeSegments* control) : icon(icon), control(control) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // Buttons under the same parent exclude each other, so checking one segment unchecks the other
    // two, and a click on the checked one leaves it checked.
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the segment as the pointer enters and leaves, which the underMouse test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
  }

  QSize sizeHint() const override { return {100, ThemeSegments::kHeight}; }

 protected:
  // Draws the fill, then the focus ring, then the icon and label centred together as one block. In
  // a segment 120 wide the box runs from 3 to 117 with its centre at 60, so a label 40 wide
  // without an icon starts at x = 40. The scale and the icon choice come from the control, which
  // keeps all three segments alike.
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    const ComponentStyles::Segmented& style = theme.components.segmented;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    if (isChecked()) {
      painter.setBrush(style.selectedBackground);
      painter.drawRoundedRect(box, radius, radius);
    } else if (underMouse()) {
      QColor hover = theme.colorScheme.onSurface;
      hover.setAlphaF(0.05f);
      painter.setBrush(hover);
      painter.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
      painter.setPen(QPen(theme.colorScheme.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(box, radius, radius);
    }
    const QColor colour = isChecked() ? style.selectedForeground : style.unselectedForeground;
    const TextStyle textStyle = types().labelLarge.withWeight(isChecked() ? QFont::Bold : QFont::Medium);
    const QFont labelFont = textStyle.font(font(), control->labelScale());
    const QFontMetricsF metrics(labelFont);
    const double textWidth = metrics.horizontalAdvance(text());
    const bool withIcon = control->showsIcons();
    const double total = textWidth + (withIcon ? ThemeSegments::kIconSize + ThemeSegments::kIconGap : 0);
    double x = box.center().x() - total / 2;
    if (withIcon) {
      const QRectF iconBox(x, box.center().y() - ThemeSegments::kIconSize / 2.0, ThemeSegments::kIconSize,
                           ThemeSegments::kIconSize);
      AppIcons::paint(painter, iconBox, icon, colour, AppIcon::kDefaultStroke);
      x += ThemeSegments::kIconSize + ThemeSegments::kIconGap;
    }
    painter.setFont(labelFont);
    painter.setPen(colour);
    // The text is clipped to this rectangle, so the extra unit of width leaves slack for rounding.
    painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::TextSingleLine, text());
  }

 private:
  QString icon;
  const ThemeSegments* control;
};

// The returned holder has a QVBoxLayout, and _about casts to that type to add more below the card.
QWidget* section(const QString& title, const QList<QWidget*>& parts) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionTitle(title));
  for (QWidget* part : parts) column->addWidget(part);
  return holder;
}

// A labelled block inside a card: the label above its control.
QWidget* labelled(const QString& label, QWidget* control) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(ListRow::kPadding);
  column->setSpacing(12);
  column->addWidget(new OneLineText(label, types().titleSmall.withWeight(QFont::Bold)));
  column->addWidget(control);
  return holder;
}

ListRow* actionRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap) {
  return new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron-right"), 18), std::move(onTap));
}

}  // namespace

// The argument has the form of XDG_CURRENT_DESKTOP, a list separated by colons. Whole entries are
// compared without regard to case, so "ubuntu:GNOME" gets the GNOME advice, while an empty value
// or a longer name such as "GNOME-Classic" alone gets the general one.
QString noPanelNote(const QString& desktops) {
  const bool gnome = desktops.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
  return QObject::tr("This desktop shows no panel item, so live speed shows only in this window.") + QLatin1Char(' ') +
         (gnome ? QObject::tr("On GNOME, install and turn on the AppIndicator extension "
                              "(package gnome-shell-extension-appindicator) to show it.")
                : QObject::tr("A panel with a system tray or StatusNotifierItem support would show it."));
}

// Compares the full ARGB value, so a preset's colour with a different alpha counts as custom.
bool isCustomAccent(const QColor& accent) {
  return std::none_of(std::begin(accentPresets), std::end(accentPresets),
                      [&](const AccentPreset& preset) { return preset.argb == accent.rgba(); });
}

ThemeSegments::ThemeSegments(std::function<void(ThemeMode)> onChosen, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("theme-segments"));
  setFixedHeight(kHeight);
  setAccessibleName(tr("Theme"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    auto* segment = new Segment(kSegmentLabels[i], kSegmentIcons[i], this);
    // `clicked` is emitted for the user's action but not by setChecked, so setMode can show a
    // stored mode without sending it back to the controller.
    connect(segment, &QAbstractButton::clicked, this, [onChosen, i] { onChosen(ThemeMode(i)); });
    row->addWidget(segment, 1);
    buttons.append(segment);
  }
}

// `mode` indexes the three buttons directly and must be 0, 1 or 2. The other segments uncheck
// themselves through their auto-exclusive setting.
void ThemeSegments::setMode(ThemeMode mode) {
  QAbstractButton* shown = buttons[int(mode)];
  if (!shown->isChecked()) shown->setChecked(true);
}

QSize ThemeSegments::sizeHint() const { return {360, kHeight}; }

// Finds one text scale for all three labels and decides whether the icons fit. It measures in
// bold, the weight of the checked segment, so changing the choice needs no new fit. The icons go
// when keeping them would push the text below 80 % of the user's scale: at a user scale of 1.5 the
// limit is 1.2, so a fit of 1.1 drops them and the labels are measured again with the freed width.
void ThemeSegments::_fit() {
  const QStringList labels{kSegmentLabels[0], kSegmentLabels[1], kSegmentLabels[2]};
  const TextStyle style = types().labelLarge.withWeight(QFont::Bold);
  const double third = width() / 3.0;
  const double withIcons = fitTextScaler(this, labels, style, third - (kIconSize + kIconGap + kPadding));
  icons = withIcons >= 0.8 * userTextScale();
  scale = icons ? withIcons : fitTextScaler(this, labels, style, third - kPadding);
  update();
  // The segments read the scale and the icon choice only while painting, so each has to be
  // repainted.
  for (QAbstractButton* button : std::as_const(buttons)) button->update();
}

void ThemeSegments::resizeEvent(QResizeEvent*) { _fit(); }

void ThemeSegments::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::of(this).colorScheme.outlineVariant, 1));
  painter.setBrush(Qt::NoBrush);
  // Half a unit inwards on each side, so the outline, one unit thick and centred on its path,
  // stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

// The base class receives the new MeterSwitch as its trailing widget, and `control` is the same
// object fetched back. There are two ways to toggle: a click on the switch, which has already
// changed its state when `clicked` arrives, and a tap on the row, which has to change it by hand.
SwitchRow::SwitchRow(QString title, QString subtitle, QWidget* parent)
    : ListRow({}, std::move(title), std::move(subtitle), new MeterSwitch, {}, parent),
      control(static_cast<MeterSwitch*>(trailing())) {
  connect(control, &QAbstractButton::clicked, this, &SwitchRow::toggledByUser);
  setOnTap([this] {
    // setChecked does not emit `clicked`, so the tap reports the change once, through the emit
    // below.
    control->setChecked(!control->isChecked());
    emit toggledByUser(control->isChecked());
  });
  // The row is the control a screen reader meets; the switch inside it would repeat it.
  control->setFocusPolicy(Qt::NoFocus);
  setAccessibleRole(this, QAccessible::CheckBox);
}

// Shows a state without emitting toggledByUser, so _refresh can call it freely. The description is
// rebuilt from the subtitle each time, so the suffix never piles up: "Start measuring when you log
// in (on)".
void SwitchRow::setOn(bool on) {
  if (control->isChecked() != on) control->setChecked(on);
  setAccessibleDescription(subtitle() + (on ? tr(" (on)") : tr(" (off)")));
}

bool SwitchRow::isOn() const { return control->isChecked(); }

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent), scroll(new QScrollArea(this)), column(new QWidget) {
  setObjectName(QStringLiteral("settings-page"));
  auto* heading = new WordWrapText(tr("Settings"), types().headlineSmall);
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(kSectionGap);
  layout->addWidget(heading);
  dataPlan = new DataPlanSection;
  // The braces run the builders from left to right. _menuBarMeter must come before _speedTest,
  // because both append to `tiles` and _refresh reads it by position.
  for (QWidget* part :
       {_appearance(), _menuBarMeter(), static_cast<QWidget*>(dataPlan), _speedTest(), _about(), _privacy(), _data()})
    layout->addWidget(part);
  layout->addStretch();

  auto* page = new QWidget;
  auto* centred = new QHBoxLayout(page);
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addWidget(column, 0, Qt::AlignHCenter | Qt::AlignTop);
  page->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // The viewport is watched, not the screen, because its width also changes when the vertical
  // scroll bar comes or goes.
  scroll->viewport()->installEventFilter(this);
  scroll->setWidget(page);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  collapse.setDuration(kCollapseMs);
  collapse.setEasingCurve(QEasingCurve::InOutCubic);
  // The animated value is the share of the options' natural height that shows: 0.25 of a height of
  // 200 caps them at 50.
  connect(&collapse, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    meterOptions->setMaximumHeight(int(t.toDouble() * meterOptions->sizeHint().height()));
  });
  // `detailsShown` holds the state aimed at, so a finished collapse hides the options. The cap is
  // lifted so that they can grow later without being cut off.
  connect(&collapse, &QVariantAnimation::finished, this, [this] {
    meterOptions->setVisible(detailsShown);
    meterOptions->setMaximumHeight(QWIDGETSIZE_MAX);
  });

  watch<SettingsController>(this, [this] { _refresh(); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // The login setting may have changed while the App was in the background, so it is asked for
    // again on return.
    if (state == Qt::ApplicationActive) ErrorHooks::spawn(_checkPermissions());
  });
  // Set before the first _refresh, so that _showMeterDetails finds nothing to change and the page
  // opens without an animation.
  detailsShown = read<SettingsController>(this).meterEnabled();
  meterOptions->setVisible(detailsShown);
  _refresh();
  ErrorHooks::spawn(_checkPermissions());
}

QWidget* SettingsScreen::_appearance() {
  // The handlers in this and the other builders keep a reference to the controller, so it must
  // outlive the screen's widgets.
  SettingsController& settings = read<SettingsController>(this);
  themeSegments = new ThemeSegments([&settings](ThemeMode mode) { settings.setThemeMode(mode); });
  QList<Swatch*> items;
  for (const AccentPreset& preset : accentPresets) {
    auto* swatch = new Swatch(QString::fromLatin1(preset.name), QColor::fromRgba(preset.argb), false);
    const QColor colour = QColor::fromRgba(preset.argb);
    connect(swatch, &QAbstractButton::clicked, this, [&settings, colour] { settings.setSeed(colour); });
    items.append(swatch);
  }
  // The custom swatch has to stay last, since _refresh takes the last item for it and the others
  // for presets. It has no colour until a custom accent is stored.
  auto* custom = new Swatch(tr("Custom colour"), std::nullopt, true);
  connect(custom, &QAbstractButton::clicked, this, [this] { ErrorHooks::spawn(_pickCustomAccent()); });
  items.append(custom);
  swatches = new SwatchRow(items);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  rows->addWidget(labelled(tr("Theme"), themeSegments));
  rows->addWidget(rowDivider());
  rows->addWidget(labelled(tr("Accent colour"), swatches));
  return section(tr("Appearance"), {new GlassCard(body, {0, 0, 0, 0}, 20)});
}

// The card holds the main switch, the note about a missing panel and the foldable options. The
// note sits outside `meterOptions`, so it can show while the options are folded away.
QWidget* SettingsScreen::_menuBarMeter() {
  SettingsController& settings = read<SettingsController>(this);
  meterRow = new SwitchRow(tr("Show live speed in the ") + MeterChannel::meterPlace,
                           tr("Keeps measuring with the window closed"));
  connect(meterRow, &SwitchRow::toggledByUser, this, [this](bool on) { ErrorHooks::spawn(_setMeter(on)); });
  // This tile's values are bools and those of the two below are ints; _refresh passes setCurrent
  // the same types.
  auto* unit =
      new ChoiceTile(tr("Speed unit"), {{false, QStringLiteral("KB/s · MB/s")}, {true, QStringLiteral("Kbps · Mbps")}},
                     {}, [&settings](const QVariant& bits) { settings.setMeterBits(bits.toBool()); });
  auto* directions =
      new ChoiceTile(tr("Panel shows"),
                     {{int(IconMode::total), tr("Download and upload")},
                      {int(IconMode::download), tr("Download only")},
                      {int(IconMode::upload), tr("Upload only")}},
                     {}, [&settings](const QVariant& mode) { settings.setIconMode(IconMode(mode.toInt())); });
  auto* style =
      new ChoiceTile(tr("Panel style"),
                     {{int(MenuBarStyle::oneLine), QStringLiteral("One line · ↓ 10 KB/s ↑ 5 KB/s")},
                      {int(MenuBarStyle::classic), tr("Two lines, small")},
                      {int(MenuBarStyle::colour), tr("Two lines, colour arrows")}},
                     {}, [&settings](const QVariant& value) { settings.setMenuBarStyle(MenuBarStyle(value.toInt())); });
  // Positions 0, 1 and 2 of `tiles`; _speedTest adds 3 and 4.
  tiles << unit << directions << style;
  loginRow = new SwitchRow(tr("Open at login"), tr("Start measuring when you log in"));
  connect(loginRow, &SwitchRow::toggledByUser, this, [this](bool on) { ErrorHooks::spawn(_setLaunchAtLogin(on)); });

  noPanel = wrappingText(noPanelNote(qEnvironmentVariable("XDG_CURRENT_DESKTOP")), types().bodySmall,
                         QPalette::PlaceholderText);
  noPanel->setObjectName(QStringLiteral("no-panel-note"));
  noPanel->setContentsMargins(ListRow::kPadding.left(), 0, ListRow::kPadding.right(), ListRow::kPadding.bottom());
  noPanel->setTextFormat(Qt::PlainText);
  // Hidden until _refresh has asked the controller whether a panel is available.
  noPanel->setVisible(false);

  meterOptions = new QWidget;
  auto* details = new QVBoxLayout(meterOptions);
  details->setContentsMargins(0, 0, 0, 0);
  details->setSpacing(0);
  // Each divider goes above its row, inside the foldable part, so no line is left under the main
  // switch when the options are folded.
  for (QWidget* row : QList<QWidget*>{unit, directions, style, loginRow}) {
    details->addWidget(rowDivider());
    details->addWidget(row);
  }
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  rows->addWidget(meterRow);
  rows->addWidget(noPanel);
  rows->addWidget(meterOptions);
  return section(tr("Panel meter"), {new GlassCard(body, {0, 0, 0, 0}, 20)});
}

QWidget* SettingsScreen::_speedTest() {
  SettingsController& settings = read<SettingsController>(this);
  auto* unit = new ChoiceTile(
      tr("Result unit"), {{int(TestUnit::mbps), tr("Mbps (megabits)")}, {int(TestUnit::mbs), tr("MB/s (megabytes)")}},
      {}, [&settings](const QVariant& value) { settings.setTestUnit(TestUnit(value.toInt())); });
  // The choice values are the seconds themselves, passed unchanged to setTestSeconds: "Standard"
  // stores 10.
  auto* length =
      new ChoiceTile(tr("Test length"),
                     {{6, tr("Quick · 6 s per direction")}, {10, tr("Standard · 10 s")}, {15, tr("Extended · 15 s")}},
                     {}, [&settings](const QVariant& value) { settings.setTestSeconds(value.toInt()); });
  tiles << unit << length;
  hotspotRow =
      new SwitchRow(tr("Warn on hotspot"), tr("Ask before testing over a Personal Hotspot or metered network"));
  connect(hotspotRow, &SwitchRow::toggledByUser, this, [&settings](bool on) { settings.setWarnOnMobile(on); });
  return section(tr("Speed test"), {rowCard({unit, length, hotspotRow})});
}

QWidget* SettingsScreen::_about() {
  auto* licences = actionRow(QStringLiteral("code"), tr("Open-source licences"),
                             tr("Credits for the software Tavelin is built with"), [this] { showLicences(this); });
  auto* holder = section(tr("About & updates"), {new UpdateSection});
  // Holds because section() always gives its holder a QVBoxLayout; a different layout there would
  // make this cast invalid.
  auto* layout = static_cast<QVBoxLayout*>(holder->layout());
  layout->addSpacing(12);
  layout->addWidget(rowCard({licences}));
  layout->addSpacing(kSectionGap);
  layout->addWidget(new ShareDonateSection);
  layout->addSpacing(kSectionGap);
  layout->addWidget(new SupportSection);
  return holder;
}

QWidget* SettingsScreen::_privacy() {
  SettingsController& settings = read<SettingsController>(this);
  crashRow = new SwitchRow(tr("Send crash reports"),
                           tr("If Tavelin crashes, send the technical details so we can fix it. Never includes your "
                              "speed tests or data usage."));
  connect(crashRow, &SwitchRow::toggledByUser, this,
          [&settings](bool on) { ErrorHooks::spawn(settings.setCrashReports(on)); });
  // Returns the tap handler for a page of the website. `path` is copied into the handler, which
  // runs long after this call has ended.
  const auto link = [this](const QString& path) {
    return [this, path] { ErrorHooks::spawn(BugReport::openExternal(this, AppConfig::websiteLink(path))); };
  };
  auto* privacy =
      actionRow(QStringLiteral("shield-keyhole"), tr("Privacy policy"), {}, link(QStringLiteral("/privacy/")));
  auto* terms = actionRow(QStringLiteral("file-text"), tr("Terms of use"), {}, link(QStringLiteral("/terms/")));
  return section(tr("Privacy"), {rowCard({crashRow, privacy, terms})});
}

QWidget* SettingsScreen::_data() {
  auto* history = actionRow(QStringLiteral("trash"), tr("Clear speed test history"), {},
                            [this] { ErrorHooks::spawn(clearHistory()); });
  auto* usage =
      actionRow(QStringLiteral("trash"), tr("Reset data usage stats"), {}, [this] { ErrorHooks::spawn(resetUsage()); });
  return section(tr("Data"), {rowCard({history, usage})});
}

// Searches all descendants and returns the first match, or null when there is none. Titles are
// compared as displayed, so a translated App needs the translated title. SwitchRow derives from
// ListRow, so the switches are found too.
ListRow* SettingsScreen::row(const QString& title) const {
  for (ListRow* candidate : findChildren<ListRow*>())
    if (candidate->title() == title) return candidate;
  return nullptr;
}

// Writes the whole stored state into the controls, whichever setting changed. It can run often, so
// the steps that would show a needless change, such as folding the options, first compare with
// what is there.
void SettingsScreen::_refresh() {
  const SettingsController& settings = read<SettingsController>(this);
  dataPlan->refresh();
  themeSegments->setMode(settings.themeMode());
  const QColor accent = settings.seed();
  const bool custom = isCustomAccent(accent);
  const QList<Swatch*> items = swatches->swatches();
  for (qsizetype i = 0; i < items.size(); ++i) {
    Swatch* swatch = items[i];
    // With a preset accent the custom swatch is emptied and deselected; with any other accent it
    // takes that colour and is the only one selected.
    if (i == items.size() - 1) {
      swatch->setColour(custom ? std::optional<QColor>(accent) : std::nullopt);
      swatch->setSelected(custom);
    } else {
      // The preset swatches were built with a colour, so the optional can be dereferenced here,
      // unlike that of the last one.
      swatch->setSelected(swatch->colour()->rgba() == accent.rgba());
    }
  }
  meterRow->setOn(settings.meterEnabled());
  noPanel->setVisible(!settings.panelAvailable());
  _showMeterDetails(settings.meterEnabled());
  // The order in which the builders filled `tiles`: speed unit, panel directions, panel style,
  // result unit, test length. A tile inserted earlier shifts these numbers.
  tiles[0]->setCurrent(settings.meterBits());
  tiles[1]->setCurrent(int(settings.iconMode()));
  tiles[2]->setCurrent(int(settings.menuBarStyle()));
  tiles[3]->setCurrent(int(settings.testUnit()));
  tiles[4]->setCurrent(settings.testSeconds());
  // Not a controller value: this is the last answer from MeterChannel, stored by _checkPermissions
  // or _setLaunchAtLogin.
  loginRow->setOn(launchAtLoginOn);
  hotspotRow->setOn(settings.warnOnMobile());
  crashRow->setOn(settings.crashReports());
}

// Folds or unfolds the options. The early return matters because _refresh calls this on each run,
// and restarting would disturb an animation already on its way to the same state.
void SettingsScreen::_showMeterDetails(bool shown) {
  if (shown == detailsShown) return;
  detailsShown = shown;
  collapse.stop();
  // With reduced motion, or while the screen is not visible, the end state is set at once.
  if (FramePacing::reducedMotion() || !isVisible()) {
    meterOptions->setVisible(shown);
    return;
  }
  // Starts from the height now on screen, so a change of mind midway does not jump: options 50
  // high out of 200 start at 0.25. The lower bound of 1 avoids a division by zero for an empty
  // hint.
  const double from =
      meterOptions->isVisible() ? double(meterOptions->height()) / std::max(1, meterOptions->sizeHint().height()) : 0.0;
  // The cap is set before the widget is shown, otherwise the options could appear at full height
  // before the first step.
  meterOptions->setMaximumHeight(int(from * meterOptions->sizeHint().height()));
  meterOptions->setVisible(true);
  collapse.setStartValue(from);
  collapse.setEndValue(shown ? 1.0 : 0.0);
  collapse.start();
}

// Only listens: returning false lets the viewport handle its own resize as usual.
bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll->viewport() && event->type() == QEvent::Resize) _layoutColumn();
  return false;
}

// The margins lie inside the column, so the roomy limit adds both side paddings to kMaxColumnWidth
// and the content itself gets at most that width. A viewport narrower than the limit is filled
// completely, as is any viewport in the narrow layout.
void SettingsScreen::_layoutColumn() {
  const bool roomy = isRoomyLayout(this);
  const QMargins padding = roomy ? pagePadding(this) : kNarrowPadding;
  column->layout()->setContentsMargins(padding);
  const int room = scroll->viewport()->width();
  column->setFixedWidth(roomy ? std::min(room, kMaxColumnWidth + padding.left() + padding.right()) : room);
}

// Asks the host whether the App opens at login and shows the answer. The screen may be destroyed
// during the wait, so the members are touched only after `self` is checked.
QCoro::Task<> SettingsScreen::_checkPermissions() {
  QPointer<SettingsScreen> self(this);
  const bool on = co_await MeterChannel::launchAtLogin();
  if (!self) co_return;
  launchAtLoginOn = on;
  _refresh();
}

// Both controllers are fetched before the first wait, because read needs a living screen. Storing
// the setting and refreshing the usage then complete even if the screen closes; only the last step
// needs it.
QCoro::Task<> SettingsScreen::_setMeter(bool on) {
  QPointer<SettingsScreen> self(this);
  SettingsController& settings = read<SettingsController>(this);
  LiveController& live = read<LiveController>(this);
  co_await settings.setMeterEnabled(on);
  co_await live.refreshUsage();
  if (self) co_await _checkPermissions();
}

QCoro::Task<> SettingsScreen::_setLaunchAtLogin(bool on) {
  QPointer<SettingsScreen> self(this);
  // The row shows the answer, not the request: when turning it on returns false, _refresh sets the
  // switch back to off.
  const bool accepted = co_await MeterChannel::setLaunchAtLogin(on);
  if (!self) co_return;
  launchAtLoginOn = accepted;
  _refresh();
}

QCoro::Task<> SettingsScreen::_pickCustomAccent() {
  QPointer<SettingsScreen> self(this);
  SettingsController& settings = read<SettingsController>(this);
  // Empty when nothing was picked, and then the stored accent stays.
  const std::optional<QColor> picked = co_await showAccentPicker(this, settings.seed());
  if (picked && self) settings.setSeed(*picked);
}

// The parameters are taken by value because the coroutine resumes after the caller's temporaries
// are gone. The action does not start if the user declines or the screen closes during the
// question, and "Done" follows only once the action has finished without throwing.
QCoro::Task<> SettingsScreen::_confirmThen(QString title, QString message, std::function<QCoro::Task<>()> action) {
  QPointer<SettingsScreen> self(this);
  if (!co_await showConfirmDialog(this, tr("Delete"), QStringLiteral("trash"), message, title, true)) co_return;
  if (!self) co_return;
  co_await action();
  if (self) showAppMessage(self, tr("Done"));
}

QCoro::Task<> SettingsScreen::clearHistory() {
  HistoryController& history = read<HistoryController>(this);
  co_await _confirmThen(tr("Clear speed test history?"), tr("All saved test results will be deleted."),
                        [&history] { return history.clear(); });
}

// Does not go through _confirmThen, which would report "Done" whenever the action returns. Here
// the host can answer with a failure message, which is shown instead and ends the reset before any
// refresh.
QCoro::Task<> SettingsScreen::resetUsage() {
  QPointer<SettingsScreen> self(this);
  LiveController& live = read<LiveController>(this);
  if (!co_await showConfirmDialog(this, tr("Delete"), QStringLiteral("trash"),
                                  tr("All daily data usage records will be deleted."), tr("Reset data usage?"), true))
    co_return;
  if (!self) co_return;
  // "Done" only when the host deleted the records; a failed reset deleted nothing and says why.
  if (const std::optional<QString> failure = co_await MeterChannel::clearUsage()) {
    if (self) showAppMessage(self, tr("Couldn't reset usage: %1").arg(*failure));
    co_return;
  }
  // The refresh follows 300 ms after the host's success. It uses `live`, fetched before the first
  // wait, so it also runs when the screen has closed; only the message needs the screen.
  co_await QCoro::sleepFor(std::chrono::milliseconds(kResetPauseMs));
  co_await live.refreshUsage();
  if (self) showAppMessage(self, tr("Done"));
}
