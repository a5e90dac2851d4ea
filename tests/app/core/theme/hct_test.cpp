#include <gtest/gtest.h>

#include "app/core/theme/cam16.h"
#include "app/core/theme/color_utils.h"
#include "app/core/theme/hct.h"
#include "app/core/theme/temperature.h"
#include "tests/app/core/theme/colour_checks.h"

using namespace hct;

// Reference values: CAM16 under HCT's viewing conditions, recomputed with an independent
// implementation of the CAM16 equations (Li et al., 2017) and CIE L*.
TEST(HctTest, SrgbPrimariesMatchCam16AndLstar) {
  struct Case {
    Argb argb;
    double hue, chroma, tone;
  };
  const Case cases[] = {
      {0xFFFF0000, 27.41, 113.36, 53.23}, {0xFF00FF00, 142.14, 108.41, 87.74}, {0xFF0000FF, 282.78, 87.23, 32.30},
      {0xFFFFFFFF, 209.49, 2.87, 100.0},  {0xFF4285F4, 265.96, 62.27, 56.55},  {0xFFFF6D00, 44.80, 76.28, 63.51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.argb);
    const Hct colour = Hct::fromArgb(c.argb);
    EXPECT_NEAR(colour.hue(), c.hue, 0.05);
    EXPECT_NEAR(colour.chroma(), c.chroma, 0.05);
    EXPECT_NEAR(colour.tone(), c.tone, 0.02);
  }
  const Hct black = Hct::fromArgb(0xFF000000);
  EXPECT_NEAR(black.chroma(), 0.0, 1e-9);
  EXPECT_NEAR(black.tone(), 0.0, 1e-9);
}

TEST(HctTest, LstarAndLuminanceAreInverse) {
  for (double lstar = 0; lstar <= 100; lstar += 12.5) EXPECT_NEAR(lstarFromY(yFromLstar(lstar)), lstar, 1e-9);
  EXPECT_NEAR(yFromLstar(50), 18.418651851244416, 1e-9);  // Y of mid-grey, (66/116)^3 × 100
}

// Every colour on a coarse sRGB grid comes back unchanged from its own hue, chroma and tone.
TEST(HctTest, SolverRoundTripsColoursInsideSrgb) {
  int failures = 0;
  for (int r = 0; r <= 255; r += 17) {
    for (int g = 0; g <= 255; g += 17) {
      for (int b = 0; b <= 255; b += 17) {
        const Argb argb = argbFromRgb(r, g, b);
        const Hct colour = Hct::fromArgb(argb);
        if (Hct::from(colour.hue(), colour.chroma(), colour.tone()).toArgb() != argb) ++failures;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Asking for more chroma than sRGB holds keeps the tone and the hue and gives the most chroma there.
TEST(HctTest, SolverClampsChromaToTheGamutKeepingHueAndTone) {
  for (double hue = 0; hue < 360; hue += 15) {
    for (double tone : {20.0, 50.0, 80.0}) {
      SCOPED_TRACE(testing::Message() << "hue " << hue << " tone " << tone);
      const Hct colour = Hct::from(hue, 200.0, tone);
      EXPECT_NEAR(colour.tone(), tone, 0.5);
      EXPECT_LT(hueDistance(colour.hue(), hue), 2.0);
      // A little less chroma at the same hue and tone is reachable exactly.
      const Hct lower = Hct::from(hue, colour.chroma() - 2.0, tone);
      EXPECT_NEAR(lower.chroma(), colour.chroma() - 2.0, 1.0);
    }
  }
}

TEST(HctTest, ExtremeTonesAndZeroChromaAreGreys) {
  EXPECT_EQ(Hct::from(120, 50, 0).toArgb(), 0xFF000000u);
  EXPECT_EQ(Hct::from(120, 50, 100).toArgb(), 0xFFFFFFFFu);
  const Argb grey = Hct::from(300, 0, 50).toArgb();
  EXPECT_EQ(redFromArgb(grey), greenFromArgb(grey));
  EXPECT_EQ(greenFromArgb(grey), blueFromArgb(grey));
}

TEST(HctTest, DislikedYellowGreensAreLiftedToTone70) {
  const Hct bile = Hct::from(100, 40, 40);
  EXPECT_TRUE(isDisliked(bile));
  EXPECT_NEAR(fixIfDisliked(bile).tone(), 70.0, 0.5);
  for (const Hct& liked : {Hct::from(100, 40, 70), Hct::from(100, 10, 40), Hct::from(200, 40, 40)}) {
    EXPECT_FALSE(isDisliked(liked));
    EXPECT_EQ(fixIfDisliked(liked).toArgb(), liked.toArgb());
  }
}

// The complement sits on the other side of the warm–cold scale: a warm orange gets a cold blue-ish hue
// and a cold blue a warm one, at the input's tone.
TEST(HctTest, ComplementCrossesTheWarmColdScale) {
  const Hct orange = Hct::fromArgb(0xFFFF6D00);
  const Hct ofOrange = complementOf(orange);
  EXPECT_GT(ofOrange.hue(), 180.0);
  EXPECT_LT(ofOrange.hue(), 300.0);
  EXPECT_NEAR(ofOrange.tone(), orange.tone(), 0.5);

  const Hct blue = Hct::fromArgb(0xFF0000FF);
  const Hct ofBlue = complementOf(blue);
  EXPECT_TRUE(ofBlue.hue() < 110.0 || ofBlue.hue() > 330.0) << ofBlue.hue();
}
