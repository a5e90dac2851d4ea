#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QVariantAnimation>

// One accent swatch: a circle 48 across, its colour inside a ring that shows while it is selected, a
// check mark when selected and, on the custom swatch, a pen while it is not. The custom swatch without
// a colour shows a rainbow. Screen readers hear "<name> accent", a button, marked when selected.
class Swatch : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSize = 48;
  static constexpr double kRingWidth = 2.5;
  static constexpr double kRingGap = 3;
  static constexpr int kRingMs = 250;
  static constexpr int kIconMs = 200;
  static constexpr int kEnterMs = 350;
  static constexpr int kEnterStaggerMs = 30;

  Swatch(QString name, std::optional<QColor> colour, bool custom, QWidget* parent = nullptr);

  void setColour(std::optional<QColor> value);
  void setSelected(bool value);
  bool isSelected() const { return selected; }
  std::optional<QColor> colour() const { return fill; }
  QString name() const { return swatchName; }
  // Scales in from nothing after `delayMs`.
  void enter(int delayMs);

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  QString swatchName;
  std::optional<QColor> fill;
  bool custom;
  bool selected = false;
  double shownSelection = 0;  // 0 unselected … 1 selected: ring and icon
  double scale = 1;
  QVariantAnimation selection;
  QVariantAnimation entrance;
};

// The spacing between swatches for an available width: 12, or less (down to 6) when that spreads the
// ten swatches over rows of equal length.
double swatchSpacing(double width);
// The widest a row of swatches may be, so that they wrap into balanced rows (5 and 5 rather than 8 and 2).
double swatchBlockWidth(double width, double spacing);

// The ten swatches in rows that wrap, 12 apart vertically, laid out by swatchSpacing and
// swatchBlockWidth. Its height follows its width.
class SwatchRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCount = 10;
  static constexpr int kRunSpacing = 12;

  explicit SwatchRow(QList<Swatch*> swatches, QWidget* parent = nullptr);

  QList<Swatch*> swatches() const { return items; }
  // The swatches' positions at `width`.
  QList<QPointF> positions(double width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {Swatch::kSize, Swatch::kSize}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QList<Swatch*> items;
  bool entered = false;
};
