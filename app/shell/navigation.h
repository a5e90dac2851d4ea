#pragma once

#include <array>

#include <QWidget>

#include "app/shell/destinations.h"
#include "app/shell/nav_button.h"

// What every navigation of the shell does: one button per destination, one of them selected, badge
// dots, and `picked` when the user chooses one.
class Navigation : public QWidget {
  Q_OBJECT

 public:
  using Badges = std::array<bool, kDestinationCount>;

  void setSelected(int index);
  void setBadges(const Badges& badges);
  NavButton* button(int index) const { return buttons[size_t(index)]; }

 signals:
  void picked(int index);

 protected:
  // Makes the five buttons of `kind`, each with its tooltip; the subclass lays them out.
  Navigation(NavButton::Kind kind, QWidget* parent);

  std::array<NavButton*, kDestinationCount> buttons{};
};

// The rail: the destinations in a column with icons and labels, the logo above them when the window
// is at least 560 high.
class NavRail : public Navigation {
  Q_OBJECT

 public:
  static constexpr int kWidth = 88;
  static constexpr int kLogoMinWindowHeight = 560;

  explicit NavRail(QWidget* parent = nullptr);
  bool showsLogo() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* logo;
};

// The bottom bar: five equal places, each with its icon and its label always shown; the labels shrink
// together so that the widest fits a fifth of the width less 8.
class BottomNavBar : public Navigation {
  Q_OBJECT

 public:
  explicit BottomNavBar(QWidget* parent = nullptr);
  double labelScale() const { return scale; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _fitLabels();
  double scale = 1.0;
};
