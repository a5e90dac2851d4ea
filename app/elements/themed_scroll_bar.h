#pragma once

#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

class QScrollBar;

// The App's scroll bar: no arrow buttons and no groove, only a rounded handle in the theme's outline
// colour, thin at rest and wider while the pointer is over the bar or drags it. The handle is hit
// across the bar's whole width, so the thin look costs no grip. Colours come from Theme::of the bar
// at each paint, so a new theme repaints it without any other step.
class ThemedScrollBarStyle : public QProxyStyle {
  Q_OBJECT

 public:
  static constexpr int kExtent = 10;      // the bar's width (height for a horizontal bar)
  static constexpr double kThin = 4;      // the handle's width at rest
  static constexpr double kWide = 8;      // while hovered or dragged
  static constexpr double kEndInset = 2;  // kept free at both ends of the track
  static constexpr int kMinimumHandle = 32;

  // Based on the application's style, which draws everything that is not a scroll bar.
  ThemedScrollBarStyle();

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;

  // The handle as drawn for a bar in `option`: thin, or wide while hovered or dragged; empty when
  // there is nothing to scroll.
  static QRectF handleRect(const QStyleOptionSlider& option, QRect slider);
};

// Gives every QScrollBar below a root the App's scroll bar, those there now and those made later, so
// a screen gets it without doing anything. The root owns it.
class ThemedScrollBars : public QObject {
  Q_OBJECT

 public:
  static void install(QWidget* root);
  static bool isThemed(const QScrollBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit ThemedScrollBars(QWidget* root);
  void _adopt(QScrollBar* bar);

  QWidget* root;
  ThemedScrollBarStyle* style;
};
