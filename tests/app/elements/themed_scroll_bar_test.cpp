/*
 * Shows a scroll area below a themed root and examines its vertical bar in two ways: the geometry
 * is asked of the bar's style, the colours are counted in a grabbed picture. The fixture sets the
 * theme, installs the themed bars, and only then builds and shows the area. The tests then change
 * the hover state or the theme and measure the handle again.
 */
#include <cstdlib>

#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/core/theme/theme.h"
#include "app/elements/themed_scroll_bar.h"
#include "tests/support/event_loop.h"

namespace {

// A themed root holding a scroll area made after the scroll bars were installed, with content three
// times its height.
class ThemedScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setTheme(kDefaultAccent, Brightness::light);
    ThemedScrollBars::install(&root);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent: addWidget below hands the area to the root, which deletes it, and the
    // content belongs to the area likewise.
    area = new QScrollArea;
    auto* content = new QWidget;
    content->setFixedSize(200, 900);
    area->setWidget(content);
    layout->addWidget(area);
    root.resize(300, 300);
    root.show();
    // Layout and showing take effect through events, so the bar's range and size are settled
    // before a test reads them.
    drainEvents();
  }

  void setTheme(QRgb accent, Brightness brightness) {
    applyTheme(&root, buildTheme(QColor::fromRgba(accent), brightness));
  }

  QScrollBar* bar() const { return area->verticalScrollBar(); }

  // QScrollBar keeps its own initStyleOption protected, so the fields that decide the handle's
  // place and length are copied by hand. The range is about 600 and the page about 300, which
  // gives 300 / (600 + 300), a third of the track.
  QStyleOptionSlider option() const {
    QStyleOptionSlider option;
    option.initFrom(bar());
    option.orientation = Qt::Vertical;
    option.minimum = bar()->minimum();
    option.maximum = bar()->maximum();
    option.pageStep = bar()->pageStep();
    option.sliderPosition = bar()->sliderPosition();
    return option;
  }

  QRect part(QStyle::SubControl control) const {
    const QStyleOptionSlider slider = option();
    return bar()->style()->subControlRect(QStyle::CC_ScrollBar, &slider, control, bar());
  }

  // How many columns across the middle of the handle carry `colour`.
  int handleWidth(const QColor& colour) const {
    const QImage image = bar()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int y = part(QStyle::SC_ScrollBarSlider).center().y();
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                           std::abs(pixel.blue() - colour.blue());
      // The summed difference over three channels allows for slight rounding but leaves out
      // antialiased edge columns that are mostly background, hence the tolerance of one column in
      // the tests.
      if (distance < 12) ++columns;
    }
    return columns;
  }

  QWidget root;
  // Owned by the root through its layout, so there is no delete here.
  QScrollArea* area = nullptr;
};

TEST_F(ThemedScrollBarTest, EveryScrollBarBelowTheRootIsThinWithoutArrows) {
  ASSERT_TRUE(bar()->isVisible());
  EXPECT_TRUE(ThemedScrollBars::isThemed(bar()));
  EXPECT_EQ(bar()->accessibleName(), "Scroll up and down") << "screen readers hear it by name";
  EXPECT_EQ(bar()->width(), ThemedScrollBarStyle::kExtent);
  for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
    EXPECT_TRUE(part(arrow).isEmpty());
  }
  // A third of the content is in view: the handle is a third of the track.
  const QRect slider = part(QStyle::SC_ScrollBarSlider);
  EXPECT_NEAR(slider.height(), bar()->height() / 3.0, 2);
  EXPECT_EQ(slider.width(), bar()->width()) << "the handle is grabbed across the whole bar";

  QScrollArea outside;  // not below the root: the toolkit's own bar
  outside.show();
  EXPECT_FALSE(ThemedScrollBars::isThemed(outside.verticalScrollBar()));
}

TEST_F(ThemedScrollBarTest, TheHandleTakesTheOutlineColourAndWidensUnderThePointer) {
  const QColor light = Theme::of(&root).colorScheme.outline;
  EXPECT_NEAR(handleWidth(light), ThemedScrollBarStyle::kThin, 1);

  // Setting the attribute stands in for a real pointer, and the grab in handleWidth renders the
  // bar anew, so no events need to run in between.
  bar()->setAttribute(Qt::WA_UnderMouse, true);
  EXPECT_NEAR(handleWidth(light), ThemedScrollBarStyle::kWide, 1);
  bar()->setAttribute(Qt::WA_UnderMouse, false);

  setTheme(0xFF3D5AFE, Brightness::dark);
  const QColor dark = Theme::of(&root).colorScheme.outline;
  // Were both outlines alike, the last check would also pass with a handle still in the old
  // colour.
  ASSERT_NE(dark, light);
  EXPECT_NEAR(handleWidth(dark), ThemedScrollBarStyle::kThin, 1) << "a new theme recolours the handle";
}

}  // namespace
