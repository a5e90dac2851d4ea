#pragma once

#include <functional>

#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/settings_controller.h"
#include "app/elements/list_row.h"

class ChoiceTile;
class MeterSwitch;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Swatch;
class SwatchRow;

// One accent preset: its name and 32-bit ARGB colour.
struct AccentPreset {
  const char* name;
  QRgb argb;
};
inline constexpr AccentPreset accentPresets[] = {
    {"Orange", 0xFFFF6D00}, {"Coral", 0xFFFF3D57},  {"Pink", 0xFFE91E63},
    {"Purple", 0xFF8E44FF}, {"Indigo", 0xFF3D5AFE}, {"Sky blue", 0xFF00A6FF},
    {"Teal", 0xFF00BFA5},   {"Green", 0xFF2EBD59},  {"Amber", 0xFFFFB300},
};
// Whether `accent` is none of the presets.
bool isCustomAccent(const QColor& accent);

// The note under the panel switch on a desktop that shows no panel item, with what would show one.
// `desktops` is XDG_CURRENT_DESKTOP: desktop names separated by colons.
QString noPanelNote(const QString& desktops);

// The theme's three-part control: "System", "Light", "Dark". The labels shrink to fit a third of the
// width less room for an icon; when that keeps at least 80 % of the user's text size the segments show
// a monitor, a sun and a moon, otherwise the icons go and the labels fit a third of the width less the
// padding. Left and Right move between the segments.
class ThemeSegments : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 44;
  static constexpr int kIconSize = 18;
  static constexpr int kIconGap = 8;
  static constexpr int kPadding = 24;

  explicit ThemeSegments(std::function<void(ThemeMode)> onChosen, QWidget* parent = nullptr);

  void setMode(ThemeMode mode);
  bool showsIcons() const { return icons; }
  // The text scale of the labels.
  double labelScale() const { return scale; }
  QList<QAbstractButton*> segments() const { return buttons; }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _fit();

  QList<QAbstractButton*> buttons;
  bool icons = true;
  double scale = 1;
};

// A settings row with an on/off switch at its right; tapping the row flips the switch too.
class DataPlanSection;

class SwitchRow : public ListRow {
  Q_OBJECT

 public:
  SwitchRow(QString title, QString subtitle, QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const;
  MeterSwitch* toggle() const { return control; }

 signals:
  // The user turned the switch.
  void toggledByUser(bool on);

 private:
  MeterSwitch* control;
};

// The fifth page: every setting of the App, the panel meter and launch at login, the update state,
// the licences, privacy links, the data resets and the support sections. All changes go through the
// SettingsController, whose announcements redraw the page; the page itself keeps only whether the host
// launches the App at login.
class SettingsScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxColumnWidth = 720;
  static constexpr int kCollapseMs = 300;
  static constexpr QMargins kNarrowPadding{20, 12, 20, 32};

  explicit SettingsScreen(QWidget* parent = nullptr);

  bool launchAtLogin() const { return launchAtLoginOn; }
  ThemeSegments* themeControl() const { return themeSegments; }
  SwatchRow* swatchRow() const { return swatches; }
  SwitchRow* meterSwitch() const { return meterRow; }
  SwitchRow* loginSwitch() const { return loginRow; }
  // The rows shown only while the meter is on.
  QWidget* meterDetails() const { return meterOptions; }
  // The note shown while the desktop can show no panel item.
  QLabel* panelNote() const { return noPanel; }
  QList<ChoiceTile*> choiceTiles() const { return tiles; }
  ListRow* row(const QString& title) const;

  QCoro::Task<> _checkPermissions();
  QCoro::Task<> clearHistory();
  QCoro::Task<> resetUsage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _appearance();
  QWidget* _menuBarMeter();
  QWidget* _speedTest();
  QWidget* _about();
  QWidget* _privacy();
  QWidget* _data();
  void _refresh();
  void _showMeterDetails(bool shown);
  void _layoutColumn();
  QCoro::Task<> _setMeter(bool on);
  QCoro::Task<> _setLaunchAtLogin(bool on);
  QCoro::Task<> _pickCustomAccent();
  QCoro::Task<> _confirmThen(QString title, QString message, std::function<QCoro::Task<>()> action);

  bool launchAtLoginOn = false;
  QScrollArea* scroll;
  QWidget* column;
  ThemeSegments* themeSegments = nullptr;
  SwatchRow* swatches = nullptr;
  SwitchRow* meterRow = nullptr;
  QLabel* noPanel = nullptr;
  QWidget* meterOptions = nullptr;
  DataPlanSection* dataPlan = nullptr;
  SwitchRow* loginRow = nullptr;
  SwitchRow* hotspotRow = nullptr;
  SwitchRow* crashRow = nullptr;
  QList<ChoiceTile*> tiles;
  QVariantAnimation collapse;
  bool detailsShown = true;
};
