#pragma once

#include <QWidget>

// Switches off every paced animation inside its content while the App is not in front, and while
// the user asks for reduced motion. The App counts as in front at start unless the platform reports
// it hidden or suspended, and after that only while it is the active application.
class AmbientMotion : public QWidget {
  Q_OBJECT

 public:
  explicit AmbientMotion(QWidget* content, QWidget* parent = nullptr);

  bool isForeground() const { return foreground; }
  bool isMotionOn() const;

  // Follows the App's lifecycle; called for every change of the application state.
  void onApplicationState(Qt::ApplicationState state);

 private:
  void _apply();

  bool foreground = true;
};
