#include "host/app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "engine/engine_view.h"
#include "engine/preferences_store.h"

MainWindow::MainWindow(engine::PreferencesStore& preferences, QWidget* parent)
    : QMainWindow(parent), preferences(preferences), view(new engine::EngineView(this)) {
  setCentralWidget(view);
  setWindowTitle("Tavelin");
  setMinimumSize(minimumContent);
  placeAtFirstStart();
  restoreFrame();

  // Frame changes come in bursts while the user drags; write once they settle.
  frameSaver.setSingleShot(true);
  frameSaver.setInterval(500);
  connect(&frameSaver, &QTimer::timeout, this, &MainWindow::saveFrame);
}

bool MainWindow::runApp(const QString& appLibrary) { return view->run(appLibrary); }

void MainWindow::placeAtFirstStart() {
  resize(firstContent);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), firstContent);
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void MainWindow::restoreFrame() {
  auto saved = preferences.get(frameKey());
  if (!saved || !saved->isBytes()) return;
  const auto& bytes = *saved->asBytes();
  frameRestored =
      restoreGeometry(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

void MainWindow::saveFrame() {
  const QByteArray geometry = saveGeometry();
  preferences.set(frameKey(), engine::Bytes(geometry.begin(), geometry.end()));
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
