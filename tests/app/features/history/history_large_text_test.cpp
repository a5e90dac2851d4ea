#include <gtest/gtest.h>

#include <QGuiApplication>

#include "app/core/theme/layout.h"
#include "app/features/history/history_parts.h"
#include "app/features/history/history_tile.h"
#include "app/features/history/tile_list.h"
#include "tests/app/features/history/history_fixture.h"

namespace {

// The desktop's text at 2.2 times its standard size, set before anything reads the user's scale.
class LargeText : public ::testing::Environment {
 public:
  void SetUp() override {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(9 * 2.2);
    QGuiApplication::setFont(font);
  }
};

[[maybe_unused]] ::testing::Environment* const largeText = ::testing::AddGlobalTestEnvironment(new LargeText);

}  // namespace

struct HistoryLargeTextTest : ::testing::Test, HistoryFixture {};

TEST_F(HistoryLargeTextTest, TilesWrapAndAveragesStackAtALargeTextScale) {
  ASSERT_NEAR(userTextScale(), 2.2, 0.01);
  store(3);
  open({480, 900});
  const QList<HistoryTile*> tiles = screen->list()->tiles();
  ASSERT_FALSE(tiles.isEmpty());
  for (const HistoryTile* tile : tiles) {
    EXPECT_FALSE(tile->isOneLine());
    EXPECT_EQ(tile->height(), HistoryTile::heightFor(tile->result(), TestUnit::mbps, tile->width()));
  }
  EXPECT_FALSE(screen->averages()->showsTiles());

  // With room enough, the same scale fits the one-line layout again.
  open({2400, 900});
  EXPECT_TRUE(screen->list()->tiles().first()->isOneLine());
}
