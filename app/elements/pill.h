#pragma once

#include <optional>

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// A fully rounded chip: an icon and a bold label in a colour (the muted text colour by default) on
// that colour at 12 %. A change of colour or size glides over 300 ms.
class Pill : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kRadius = 40;
  static constexpr int kPaddingX = 12;
  static constexpr int kPaddingY = 7;
  static constexpr int kIconSize = 16;
  static constexpr int kGap = 6;
  static constexpr double kBackgroundOpacity = 0.12;
  static constexpr int kChangeMs = 300;

  Pill(QString icon, QString label, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

  void setIcon(const QString& value);
  void setLabel(const QString& value);
  void setColor(std::optional<QColor> value);

  QString label() const { return text; }
  // The colour drawn now, part-way through a change.
  QColor shownColor() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _targetColor() const;
  QSize _naturalSize() const;
  QFont _font() const;
  void _glide();

  QString icon;
  QString text;
  std::optional<QColor> color;
  QVariantAnimation change;  // 0..1 from the old look to the new one
  QColor fromColor;
  QSize fromSize;
};
