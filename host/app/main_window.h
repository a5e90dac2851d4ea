#pragma once

#include <QMainWindow>
#include <QTimer>

namespace engine {
class EngineView;
class PreferencesStore;
}  // namespace engine

// The one window of Tavelin. Its content is the engine view, in which the App draws every screen; the
// first and the minimum size are the content's, below the menu bar.
// The window's frame is kept in the host's preferences under its autosave name and restored at the
// next start; the first start opens it at its default size, centred.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* autosaveName = "CorvaneMainWindow.v2";
  static constexpr QSize minimumContent{380, 600};
  static constexpr QSize firstContent{1120, 760};

  explicit MainWindow(engine::PreferencesStore& preferences, QWidget* parent = nullptr);

  engine::EngineView& engineView() const { return *view; }
  // Starts the App inside the window, once every plug-in is registered.
  bool runApp(const QString& appLibrary);

  static std::string frameKey();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void placeAtFirstStart();
  bool restoreFrame();
  void saveFrame();

  engine::PreferencesStore& preferences;
  engine::EngineView* view;
  QTimer frameSaver;
  bool firstStart = false;  // no saved frame: the first show sizes and centres the window
};
