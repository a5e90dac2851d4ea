/*
 * Builds the App's widget tree and keeps its theme current. createApp prepares a controller scope
 * on a plain root widget and then places a CorvaneApp inside it. A change of the settings or of
 * the desktop's scheme runs _applyTheme, which hands a newly built theme to the transition;
 * paintEvent fills the background from the current theme.
 */
#include "app/app.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/desktop_color_scheme.h"
#include "app/core/theme/theme_transition.h"
#include "app/core/update_checker.h"
#include "app/elements/strip_painting.h"
#include "app/elements/themed_scroll_bar.h"
#include "app/features/history/history_controller.h"
#include "app/features/live/live_controller.h"
#include "app/features/speedtest/speed_test_controller.h"
#include "app/shell/home_shell.h"
#include "app/shell/window_shown.h"

CorvaneApp::CorvaneApp(QWidget* parent, DesktopColorScheme* desktop)
    : QWidget(parent), transition(new ThemeTransition(this)) {
  setObjectName(QStringLiteral("CorvaneApp"));
  // The parameter hides the member of the same name here; _adopt is what sets the member.
  if (desktop) _adopt(desktop);
  setAttribute(Qt::WA_OpaquePaintEvent);  // it fills itself, so nothing beneath is painted
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  watch<SettingsController>(this, [this] { _applyTheme(); });
  // watch reports later changes only, so the first theme is applied by hand.
  _applyTheme();
  ThemedScrollBars::install(this);  // every screen's scroll bars, now and later
  home = new HomeShell(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(home);
}

Brightness CorvaneApp::desktopBrightness() { return _desktop().brightness(); }

DesktopColorScheme& CorvaneApp::_desktop() {
  if (!desktop) _adopt(DesktopColorScheme::platform(this));
  return *desktop;
}

void CorvaneApp::_adopt(DesktopColorScheme* scheme) {
  desktop = scheme;
  desktop->setParent(this);
  connect(desktop, &DesktopColorScheme::changed, this, &CorvaneApp::_applyTheme);
}

void CorvaneApp::_applyTheme() {
  const SettingsController& settings = read<SettingsController>(this);
  switch (settings.themeMode()) {
    case ThemeMode::system:
      // The first pass through here makes and connects the platform's scheme if none was given.
      shownBrightness = desktopBrightness();
      break;
    case ThemeMode::light:
      shownBrightness = Brightness::light;
      break;
    case ThemeMode::dark:
      shownBrightness = Brightness::dark;
      break;
  }
  transition->animateTo(buildTheme(settings.seed(), shownBrightness));
}

void CorvaneApp::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QColor background = Theme::of(this).pageBackground;
  // Qt does not clear an opaque widget before painting, so the whole exposed rectangle must be
  // filled or old pixels would stay.
  drawInStrips(painter, event->rect(), [&] { painter.fillRect(event->rect(), background); });
  if (painted) return;
  // Set before the signal, so a slot that causes another paint cannot make it fire twice.
  painted = true;
  emit firstFramePainted();
}

QWidget* createApp(engine::PreferencesStore& preferences, std::shared_ptr<HistoryDb> db) {
  auto* root = new QWidget;
  auto* history = new HistoryController(std::move(db), root);
  auto* scope = new ControllerScope(root);
  scope->attach(root);
  scope->provideLazy<SettingsController>([&preferences] { return new SettingsController(preferences); });
  scope->provideValue(*history);
  scope->provideLazy<SpeedTestController>([history] { return new SpeedTestController(*history); });
  scope->provideNow(new LiveController(*new WindowShownFlag(root)));
  scope->provideNow(new UpdateChecker(preferences));
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  // Comes after the scope is attached and filled: the constructor looks up SettingsController by
  // climbing from itself to root, which also makes that lazy controller.
  layout->addWidget(new CorvaneApp(root));
  return root;
}
