#pragma once

#include <memory>

#include <QWidget>

#include "app/core/theme/theme.h"

class DesktopColorScheme;
class HistoryDb;
class HomeShell;
class ThemeTransition;
namespace engine {
class PreferencesStore;
}

// The App's root element: the home shell under the user's theme. It follows the theme mode and the
// accent colour of the settings (the desktop's own light or dark choice for "system"), and a change
// of theme glides over 450 ms.
class CorvaneApp : public QWidget {
  Q_OBJECT

 public:
  // Must be placed inside a controller scope. `desktop` tells the desktop's light or dark choice
  // (this platform's way of asking when none is given); the root takes it over.
  explicit CorvaneApp(QWidget* parent, DesktopColorScheme* desktop = nullptr);

  HomeShell* shell() const { return home; }
  // The theme the root shows once any change has finished.
  Brightness brightness() const { return shownBrightness; }

  // The desktop's light or dark choice, which the theme mode "system" follows.
  Brightness desktopBrightness();

 signals:
  // Emitted once, after the root's first frame has been painted.
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _applyTheme();
  // Asked only once the theme mode is "system".
  DesktopColorScheme& _desktop();
  void _adopt(DesktopColorScheme* scheme);

  ThemeTransition* transition;
  DesktopColorScheme* desktop = nullptr;
  HomeShell* home = nullptr;
  Brightness shownBrightness = Brightness::light;
  bool painted = false;
};

// The root that the host's window shows: the App's controller scope around one CorvaneApp. The
// history controller is made from `db`, the settings and speed-test controllers on their first lookup,
// and the live controller at once. `preferences` must outlive the root.
QWidget* createApp(engine::PreferencesStore& preferences, std::shared_ptr<HistoryDb> db);
