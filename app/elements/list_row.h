#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class AppIcon;
class OneLineText;
class QLabel;

// A row of a settings or support card: an optional icon in a tinted tile, a bold title with a muted
// subtitle below it, and an optional element at the right (a switch, a chevron, an up-down mark).
// With a tap action it is a button: a pointing hand, a hover tint, Enter or Space, a focus ring, and
// screen readers hear the title as its name and the subtitle as its description.
class ListRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconTile = 36;
  static constexpr int kIconSize = 20;
  static constexpr QMargins kPadding{16, 12, 16, 12};
  static constexpr double kFocusRingWidth = 2.5;

  ListRow(QString icon, QString title, QString subtitle, QWidget* trailing = nullptr, std::function<void()> onTap = {},
          QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  void setTitle(const QString& value);
  void setSubtitle(const QString& value);
  QWidget* trailing() const { return trailingElement; }
  void setOnTap(std::function<void()> action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _updateNames();

  AppIcon* iconView = nullptr;
  OneLineText* titleText;
  QLabel* subtitleText;
  QWidget* trailingElement;
  std::function<void()> onTap;
  bool pressed = false;
};

// A thin line between the rows of a card.
QWidget* rowDivider(QWidget* parent = nullptr);

// A card holding `rows` one below the other with dividers between them.
QWidget* rowCard(const QList<QWidget*>& rows, QWidget* parent = nullptr);
