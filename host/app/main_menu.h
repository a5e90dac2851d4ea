#pragma once

#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include "app/core/app_config.h"

class QAction;
class QMainWindow;
class QMenu;

// Builds and serves the application's menus: the window's menu bar, the launcher's actions (the
// desktop entry's "Run Speed Test" and "Data Usage") and the update item that the menu bar and the
// tray menu each show. One shared instance, created on first use; main thread only.
class MainMenu : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* appName = "Tavelin";
  static constexpr const char* website = AppConfig::productWebsite;
  // The App's pages; the position in the list is the page number that the App understands.
  static const QStringList& pages();

  static MainMenu& shared();

  // Gives `window` its menu bar: the application, File, Edit, View, Window and Help menus.
  void install(QMainWindow& window);
  // The launcher's menu; each action's object name is its desktop entry action.
  QMenu* dockMenu(QWidget* parent = nullptr);
  // A new "Check for Updates…" item: the native updater's check when there is one, otherwise the
  // App's own check through the "checkUpdates" command.
  QAction* updateItem(QObject* parent);
  // An item whose action is `run` with the command `name` and argument `arg`.
  QAction* commandItem(const QString& title, const QString& name, int arg, QObject* parent,
                       const QKeySequence& key = {});

  // Runs the launcher action named `action`; false when there is no such action.
  bool runDockAction(const QString& action);

  // Shows the window and sends the App the item's command: its data is the name, its "tag"
  // property the argument. An item without a name does nothing.
  void run(const QAction* item);
  // Opens the website page whose path is the item's data.
  void openLink(const QAction* item);
  static QUrl linkFor(const QString& path);

 private:
  MainMenu() = default;
  QMenu* _applicationMenu(QWidget* parent);
  QMenu* _fileMenu(QMainWindow& window);
  QMenu* _editMenu(QWidget* parent);
  QMenu* _viewMenu(QMainWindow& window);
  QMenu* _windowMenu(QMainWindow& window);
  QMenu* _helpMenu(QWidget* parent);
  QAction* _linkItem(const QString& title, const QString& path, QObject* parent);
};
