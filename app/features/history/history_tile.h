#pragma once

#include <functional>

#include "app/core/test_unit.h"
#include "app/data/speed_test_result.h"
#include "app/elements/glass_card.h"

// One stored result as a glass card that runs its tap action: the network and the time above the
// download, upload and ping, on two lines when they fit (`_fitsOneLine`), else as wrapping chips. When
// selected it is edged in the accent. It takes keyboard focus: Enter or Space taps it, Delete or
// Backspace asks to delete it, and the context-menu key, Shift+F10 or Ctrl+Enter ask for its menu at
// its centre, as does a right click at the pointer.
class HistoryTile : public GlassCard {
  Q_OBJECT

 public:
  static constexpr QMargins kPadding{16, 16, 16, 16};
  static constexpr double kRadius = 22;
  static constexpr double kSelectedOpacity = 0.7;

  HistoryTile(SpeedTestResult result, TestUnit unit, std::function<void()> onTap, bool selected = false,
              QWidget* parent = nullptr);

  const SpeedTestResult& result() const { return item; }
  bool isSelected() const { return selected; }
  void setSelected(bool value);
  // Whether the tile shows its one-line layout at its current width.
  bool isOneLine() const;

  // The tile's height at `width` and the user's text scale.
  static int heightFor(const SpeedTestResult& result, TestUnit unit, int width);

  // Whether the one-line layout fits content `width` wide at `textScale`: always at a scale of at
  // most 1; above it, only when a bold "88.8" speed fits 4/11 of the width less 28 and "88 ms" fits
  // 3/11 less 20. The last answer is kept with its width, scale and unit and reused while they stay.
  static bool _fitsOneLine(double width, double textScale, TestUnit unit);
  // How many times the answer was worked out rather than reused.
  static int _fitsOneLineMisses();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return heightFor(item, unit, width); }
  QSize sizeHint() const override;

 signals:
  // The menu is wanted at `globalPosition`.
  void menuRequested(QPoint globalPosition);
  void deleteRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SpeedTestResult item;
  TestUnit unit;
  std::function<void()> tap;
  bool selected;
};
