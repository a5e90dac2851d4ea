/*
 * Builds the window's menu bar and a small action menu, and passes their commands on to the App. A
 * command item carries its name as the action's data and its number in the "tag" property; a click
 * or runDockAction hands it to run, which shows the window and sends both over the meter's
 * channel. Link items use the same data for a path and open it through the desktop. The remaining
 * items act directly on the window, the focused widget, the updater or the program.
 */
#include "host/app/main_menu.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QUrl>

#include "engine/meter_protocol.h"
#include "engine/method_channel.h"
#include "host/app/app_meter.h"
#include "host/app/app_updater.h"
#include "host/app/app_window.h"

namespace {

// Sends a standard editing action to the focused widget, as a menu's first responder would; widgets
// without it ignore the action.
void toFocusWidget(const char* slot) {
  if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
}

// The menu is the connection's context, so `action` is no longer called once the menu is gone, and
// whatever it captures needs to live only as long as the menu.
QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& key, const std::function<void()>& action) {
  QAction* item = menu->addAction(title);
  item->setShortcut(key);
  QObject::connect(item, &QAction::triggered, menu, action);
  return item;
}

}  // namespace

// A page's position is the number its command sends. "Usage" is 2, which dockMenu also sends as a
// fixed number, so a new order here needs a change there.
const QStringList& MainMenu::pages() {
  static const QStringList names{"Live", "Speed Test", "Usage", "History", "Settings"};
  return names;
}

MainMenu& MainMenu::shared() {
  static MainMenu* menu = new MainMenu;  // lives as long as the process, like the menus it serves
  return *menu;
}

void MainMenu::install(QMainWindow& window) {
  QMenuBar* bar = window.menuBar();
  // Makes a repeated install replace the entries instead of listing each menu twice.
  bar->clear();
  for (QMenu* menu : {_applicationMenu(bar), _fileMenu(window), _editMenu(bar), _viewMenu(window), _windowMenu(window),
                      _helpMenu(bar)})
    bar->addMenu(menu);
}

QAction* MainMenu::commandItem(const QString& title, const QString& name, int arg, QObject* parent,
                               const QKeySequence& key) {
  auto* item = new QAction(title, parent);
  item->setData(name);
  item->setProperty("tag", arg);
  item->setShortcut(key);
  connect(item, &QAction::triggered, this, [this, item] { run(item); });
  return item;
}

QAction* MainMenu::updateItem(QObject* parent) {
  AppUpdater* updater = AppUpdater::shared();
  // With no updater, the item becomes an ordinary command and the request goes to the App.
  if (!updater) return commandItem("Check for Updates…", "checkUpdates", 0, parent);
  auto* item = new QAction("Check for Updates…", parent);
  updater->serve(item);
  return item;
}

QMenu* MainMenu::dockMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  QAction* runTest = commandItem("Run Speed Test", "runTest", 0, menu);
  // runDockAction finds the item by this object name, so it must stay equal to the action name
  // given at the program's start.
  runTest->setObjectName("RunSpeedTest");
  QAction* usage = commandItem("Data Usage", "page", 2, menu);
  usage->setObjectName("DataUsage");
  menu->addActions({runTest, usage});
  return menu;
}

bool MainMenu::runDockAction(const QString& action) {
  // The menu is built for this one lookup. It owns the item, so run has to come before the delete.
  // An unknown name runs nothing and answers false.
  QMenu* menu = dockMenu();
  QAction* item = menu->findChild<QAction*>(action);
  if (item) run(item);
  delete menu;
  return item != nullptr;
}

void MainMenu::run(const QAction* item) {
  const QVariant name = item->data();
  // An action without a text as its data is not a command and does not even bring the window
  // forward.
  if (name.typeId() != QMetaType::QString) return;
  AppWindow::show();
  namespace p = meter_protocol;
  // Without a channel the command is dropped, but the window has already been shown.
  if (const engine::MethodChannel* channel = AppMeter::channel())
    channel->invokeMethod(p::hostCall::command, engine::Map{{p::arg::name, name.toString()},
                                                            {p::arg::commandArg, item->property("tag").toInt()}});
}

// Strict mode turns a malformed path into an invalid URL, which openLink then ignores, instead of
// letting Qt repair it.
QUrl MainMenu::linkFor(const QString& path) { return QUrl(QString(website) + path, QUrl::StrictMode); }

void MainMenu::openLink(const QAction* item) {
  const QUrl url = linkFor(item->data().toString());
  if (url.isValid()) QDesktopServices::openUrl(url);
}

QAction* MainMenu::_linkItem(const QString& title, const QString& path, QObject* parent) {
  auto* item = new QAction(title, parent);
  item->setData(path);
  connect(item, &QAction::triggered, this, [this, item] { openLink(item); });
  return item;
}

// Hide, Hide Others, Show All and Services have nothing to act on in a Linux desktop session, so the
// application menu leaves them out.
QMenu* MainMenu::_applicationMenu(QWidget* parent) {
  auto* menu = new QMenu(appName, parent);
  // The box belongs to the top-level window around `parent`, not to the menu bar passed in.
  addItem(menu, QString("About ") + appName, {}, [parent] {
    QMessageBox::about(parent->window(), QString("About ") + appName,
                       QString("%1 %2\n\nA network dashboard: live rates, data usage and speed tests.")
                           .arg(appName, QApplication::applicationVersion()));
  });
  menu->addSeparator();
  menu->addAction(commandItem("Settings…", "settings", 0, menu, QKeySequence("Ctrl+,")));
  menu->addAction(updateItem(menu));
  menu->addSeparator();
  addItem(menu, QString("Quit ") + appName, QKeySequence("Ctrl+Q"), [] { QCoreApplication::quit(); });
  return menu;
}

QMenu* MainMenu::_fileMenu(QMainWindow& window) {
  auto* menu = new QMenu("File", &window);
  menu->addAction(commandItem("Run Speed Test", "runTest", 0, menu, QKeySequence("Ctrl+R")));
  menu->addSeparator();
  addItem(menu, "Close Window", QKeySequence("Ctrl+W"), [] {
    // The pointer empties itself when the window is destroyed, so the shortcut then does nothing.
    if (AppWindow::window) AppWindow::window->close();
  });
  return menu;
}

// Each text is the name of a slot that Qt looks up on the focused widget when the item is
// triggered. The compiler cannot check the spelling, and a wrong name would simply leave the item
// without effect.
QMenu* MainMenu::_editMenu(QWidget* parent) {
  auto* menu = new QMenu("Edit", parent);
  addItem(menu, "Undo", QKeySequence("Ctrl+Z"), [] { toFocusWidget("undo"); });
  addItem(menu, "Redo", QKeySequence("Ctrl+Shift+Z"), [] { toFocusWidget("redo"); });
  menu->addSeparator();
  addItem(menu, "Cut", QKeySequence("Ctrl+X"), [] { toFocusWidget("cut"); });
  addItem(menu, "Copy", QKeySequence("Ctrl+C"), [] { toFocusWidget("copy"); });
  addItem(menu, "Paste", QKeySequence("Ctrl+V"), [] { toFocusWidget("paste"); });
  addItem(menu, "Select All", QKeySequence("Ctrl+A"), [] { toFocusWidget("selectAll"); });
  return menu;
}

QMenu* MainMenu::_viewMenu(QMainWindow& window) {
  auto* menu = new QMenu("View", &window);
  // Commands count pages from 0 and shortcuts from 1: "Live" sends 0 on Ctrl+1, and "Settings"
  // sends 4 on Ctrl+5.
  for (int page = 0; page < pages().size(); ++page)
    menu->addAction(commandItem(pages()[page], "page", page, menu, QKeySequence(QString("Ctrl+%1").arg(page + 1))));
  menu->addSeparator();
  // The same item also leaves full screen. Holding the window by reference works because the menu
  // is its child and the connection ends with the menu.
  addItem(menu, "Enter Full Screen", QKeySequence::FullScreen,
          [&window] { window.isFullScreen() ? window.showNormal() : window.showFullScreen(); });
  return menu;
}

QMenu* MainMenu::_windowMenu(QMainWindow& window) {
  auto* menu = new QMenu("Window", &window);
  addItem(menu, "Minimize", QKeySequence("Ctrl+M"), [&window] { window.showMinimized(); });
  addItem(menu, "Zoom", {}, [&window] { window.isMaximized() ? window.showNormal() : window.showMaximized(); });
  menu->addSeparator();
  addItem(menu, "Bring All to Front", {}, [] { AppWindow::show(); });
  return menu;
}

// linkFor joins the website and the path without adding a separator, so each path brings its own
// leading slash.
QMenu* MainMenu::_helpMenu(QWidget* parent) {
  auto* menu = new QMenu("Help", parent);
  menu->addAction(_linkItem("Tavelin Website", "/", menu));
  menu->addAction(_linkItem("Privacy Policy", "/privacy/", menu));
  menu->addAction(_linkItem("Terms of Use", "/terms/", menu));
  return menu;
}
