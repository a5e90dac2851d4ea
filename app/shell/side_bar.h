#pragma once

#include "app/shell/navigation.h"

class LiveFooter;

// The wide window's navigation, 236 wide: the logo with the product's and the maker's name, the five
// destinations with their titles, free space, and the live footer at the bottom. Scrolls as a whole
// when the window is too short for it.
class SideBar : public Navigation {
  Q_OBJECT

 public:
  static constexpr int kWidth = 236;

  explicit SideBar(QWidget* parent = nullptr);
  LiveFooter* footer() const { return liveFooter; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* _brandRow();
  LiveFooter* liveFooter;
};
