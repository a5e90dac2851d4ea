#include <gtest/gtest.h>

#include "host/menubar/fit_width.h"

namespace {

TEST(FitWidth, HoldsTheWidestReadingForThirtySeconds) {
  FitWidth fit{30, {}, {}};
  EXPECT_EQ(fit.width(40, 0, "total|false"), 40);
  EXPECT_EQ(fit.width(50, 1, "total|false"), 50);
  for (int t = 2; t <= 30; ++t) EXPECT_EQ(fit.width(40, t, "total|false"), 50) << "at " << t;
  // The reading of 50 is exactly 30 seconds old at t = 31 and no longer counts.
  EXPECT_EQ(fit.width(40, 31, "total|false"), 40);
  EXPECT_LE(fit.recent.size(), 31u);
}

TEST(FitWidth, ANewKeyStartsAfresh) {
  FitWidth fit{30, {}, {}};
  fit.width(80, 0, "total|false");
  EXPECT_EQ(fit.width(30, 1, "total|true"), 30);
  EXPECT_EQ(fit.key, "total|true");
  EXPECT_EQ(fit.recent.size(), 1u);
}

TEST(FitWidth, ForgetsReadingsFromTheFuture) {
  FitWidth fit{30, {}, {}};
  fit.width(90, 100, "download|false");
  // The clock went back: the later reading cannot be trusted to age out, so it is dropped.
  EXPECT_EQ(fit.width(40, 50, "download|false"), 40);
}

}  // namespace
