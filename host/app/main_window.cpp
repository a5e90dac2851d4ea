#include "host/app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "engine/engine_view.h"
#include "engine/preferences_store.h"

std::string MainWindow::frameKey() {
  // Appended rather than built with operator+, which g++ 12 at -O2 wrongly reports as out of bounds.
  std::string key = "NSWindow Frame ";
  key.append(autosaveName);
  return key;
}

MainWindow::MainWindow(engine::PreferencesStore& preferences, QWidget* parent)
    : QMainWindow(parent), preferences(preferences), view(new engine::EngineView(this)) {
  setCentralWidget(view);
  setWindowTitle("Tavelin");
  // The limits belong to the content: the window adds its menu bar on top of them.
  view->setMinimumSize(minimumContent);
  resize(firstContent);
  firstStart = !restoreFrame();

  // Frame changes come in bursts while the user drags; write once they settle.
  frameSaver.setSingleShot(true);
  frameSaver.setInterval(500);
  connect(&frameSaver, &QTimer::timeout, this, &MainWindow::saveFrame);
}

bool MainWindow::runApp(const QString& appLibrary) { return view->run(appLibrary); }

// Runs at the first show, when the menus are installed and the layout knows how much room they take.
void MainWindow::placeAtFirstStart() {
  resize(size() - view->size() + firstContent);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

bool MainWindow::restoreFrame() {
  auto saved = preferences.get(frameKey());
  if (!saved || !saved->isBytes()) return false;
  const auto& bytes = *saved->asBytes();
  return restoreGeometry(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

void MainWindow::saveFrame() {
  const QByteArray geometry = saveGeometry();
  preferences.set(frameKey(), engine::Bytes(geometry.begin(), geometry.end()));
}

void MainWindow::showEvent(QShowEvent* event) {
  if (firstStart) {
    firstStart = false;
    placeAtFirstStart();
  }
  QMainWindow::showEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (isVisible()) frameSaver.start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isVisible()) frameSaver.start();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  frameSaver.stop();
  saveFrame();
  QMainWindow::closeEvent(event);
}
