#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QLinearGradient>
#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class CardShadow;

// The rounded card that frames content. Plain, it is filled with the glass colour (dark) or white
// (light) and edged with the glass border 1 px wide, or a given colour 1.5 px wide; a tint colour is
// laid over the fill, so that the whole card, not only its edge, takes a colour. With a gradient
// (in object-bounding coordinates) it is filled with it and has no border. Shadows: with a gradient
// the accent at 32 %, blur 28, 10 px down; plain, black at 5 %, blur 18, 10 px down in the light
// theme and none in the dark theme. A tap action makes it a button with a ripple clipped to its shape.
class GlassCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kBorderWidth = 1.0;
  static constexpr double kCustomBorderWidth = 1.5;
  static constexpr double kGradientShadowOpacity = 0.32;
  static constexpr double kGradientShadowBlur = 28;
  static constexpr double kLightShadowOpacity = 0.05;
  static constexpr double kLightShadowBlur = 18;
  static constexpr double kShadowOffsetY = 10;
  static constexpr int kRippleMs = 350;

  explicit GlassCard(QWidget* content, QMargins padding = {20, 20, 20, 20}, double radius = 24,
                     QWidget* parent = nullptr);

  void setGradient(std::optional<QLinearGradient> value);
  void setBorderColor(std::optional<QColor> value);
  void setTint(std::optional<QColor> value);
  std::optional<QColor> tint() const { return tintColor; }
  void setOnTap(std::function<void()> action);

  QWidget* content() const { return body; }
  double radius() const { return cornerRadius; }
  // The shadow the card casts in its theme: none when its colour is fully transparent.
  QColor shadowColor() const;
  double shadowBlur() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _updateShadow();
  QPainterPath _shape() const;
  const QPixmap& _surface();

  QWidget* body;
  double cornerRadius;
  std::optional<QLinearGradient> gradient;
  std::optional<QColor> borderColor;
  std::optional<QColor> tintColor;
  std::function<void()> onTap;
  struct SurfaceLook {
    QSize size;
    qreal pixelRatio = 1;
    QColor fill;
    QColor border;
    std::optional<QColor> tint;
    std::optional<QLinearGradient> gradient;
    bool operator==(const SurfaceLook&) const = default;
  };
  SurfaceLook surfaceLook;
  QPixmap surface;              // the card's fill and edge, drawn once per look
  QPointer<CardShadow> shadow;  // a sibling beneath the card; it goes when the card goes
  QVariantAnimation ripple;
  QPointF rippleCentre;
};
