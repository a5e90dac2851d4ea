#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// The App's stroked line icons: 24-unit drawings shipped as ":/assets/icons/<name>.svg", drawn in any
// colour with any stroke width (in the drawing's 24 units). Names: "pulse-square", "gauge", "pie-chart",
// "clock", "gear" (navigation); "pulse", "bar-chart"; "wifi", "broadcast", "network-port",
// "shield-keyhole", "wifi-off", "globe" (network kinds, see networkIcon); "arrow-up", "arrow-down",
// "share", "copy", "trash", "close", "check", "info", "warning", "refresh", "play", "stop", "download",
// "arrow-left", "chevron-left", "chevron-right", "chevrons-up-down" (actions); "monitor", "sun", "moon" (theme modes);
// "pen", "bug", "lightbulb", "file-text", "heart", "code" (settings and support rows); "stopwatch",
// "check-circle", "television", "gamepad", "video" (the speed test's phases and ratings);
// "database", "server", "history" (the history screen);
// "calendar", "table" (the usage screen).
namespace AppIcons {

inline constexpr double kDefaultStroke = 2.0;

// Whether an icon of that name ships with the App.
bool exists(const QString& name);

// Draws the icon into `target`; an unknown name draws nothing and returns false.
bool paint(QPainter& painter, const QRectF& target, const QString& name, const QColor& color,
           double strokeWidth = kDefaultStroke);

// The icon as a square pixmap `size` logical pixels wide at `devicePixelRatio`, drawn once per look and
// kept in Qt's pixmap cache, so that a widget repainting every frame copies it instead.
QPixmap pixmap(const QString& name, int size, const QColor& color, double strokeWidth = kDefaultStroke,
               double devicePixelRatio = 1.0);

}  // namespace AppIcons

// A widget showing one icon at a fixed size. Without a colour of its own it takes the palette's text
// colour.
class AppIcon : public QWidget {
  Q_OBJECT

 public:
  // Screens draw their icons a little lighter than the drawings' own stroke.
  static constexpr double kDefaultStroke = 1.8;

  explicit AppIcon(const QString& name, int size = 24, QWidget* parent = nullptr);

  void setName(const QString& value);
  void setIconSize(int value);
  void setColor(const QColor& value);
  void setStrokeWidth(double value);

  QString name() const { return iconName; }
  int iconSize() const { return size; }
  QColor color() const { return iconColor; }
  double strokeWidth() const { return stroke; }

  QSize sizeHint() const override { return {size, size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName;
  int size;
  QColor iconColor;  // invalid: the palette's text colour
  double stroke = kDefaultStroke;
};
