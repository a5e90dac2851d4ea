#include <gtest/gtest.h>

#include "app/core/theme/contrast.h"
#include "app/core/theme/hsl.h"
#include "tests/app/core/theme/colour_checks.h"

namespace {

double lightness(const QColor& c) { return Hsl::fromColor(c).lightness; }
double hue(const QColor& c) { return Hsl::fromColor(c).hue; }

}  // namespace

TEST(ContrastTest, ContrastRatioFollowsWcagLuminance) {
  struct Case {
    unsigned a, b;
    double ratio;
  };
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, 21.0},  {0xFFFFFFFF, 0xFF000000, 21.0},  // order does not matter
      {0xFF808080, 0xFF808080, 1.0},   {0xFFFF6D00, 0xFFFF6D00, 1.0},
      {0xFF777777, 0xFFFFFFFF, 4.478},  // the classic grey just short of 4.5:1 on white
      {0xFF0000FF, 0xFFFFFFFF, 8.592}, {0xFFFF0000, 0xFF000000, 5.252},
      {0x00000000, 0xFFFFFFFF, 21.0},  // alpha is ignored
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(contrastRatio(argb(c.a), argb(c.b)), c.ratio, 0.001) << std::hex << c.a << " on " << c.b;
  }
}

TEST(ContrastTest, FillForGivesTheFillAndItsTextColour) {
  const QColor white(Qt::white);

  // The default orange is too light for white text: darkened until white reaches 4.5:1.
  const FillPair orange = fillFor(argb(0xFFFF6D00));
  EXPECT_EQ(orange.text, white);
  EXPECT_GE(contrastRatio(orange.fill, white), 4.5);
  EXPECT_LT(lightness(orange.fill), 0.5);
  EXPECT_GE(lightness(orange.fill), 0.5 - 0.14 - 1e-6);
  EXPECT_NEAR(hue(orange.fill), hue(argb(0xFFFF6D00)), 0.5);

  // Indigo already carries white text at 4.5:1: itself.
  const FillPair indigo = fillFor(argb(0xFF3D5AFE));
  EXPECT_EQ(indigo.fill.rgba(), 0xFF3D5AFEu);
  EXPECT_EQ(indigo.text, white);

  // Amber is light (luminance above 0.45): itself, with a very dark amber text.
  const FillPair amber = fillFor(argb(0xFFFFB300));
  EXPECT_EQ(amber.fill.rgba(), 0xFFFFB300u);
  EXPECT_GE(contrastRatio(amber.text, amber.fill), 4.5);
  EXPECT_LE(lightness(amber.text), 0.12 + 1e-3);
  EXPECT_NEAR(hue(amber.text), hue(argb(0xFFFFB300)), 0.5);

  // Translucent input gives an opaque fill.
  EXPECT_EQ(fillFor(argb(0x803D5AFE)).fill.alpha(), 255);
}

TEST(ContrastTest, FillForWithALowerRatioDarkensLess) {
  const QColor orange = argb(0xFFFF6D00);
  const FillPair big = fillFor(orange, 3.0);
  const FillPair small = fillFor(orange);
  EXPECT_GE(contrastRatio(big.fill, Qt::white), 3.0);
  EXPECT_GT(lightness(big.fill), lightness(small.fill));
}

// A darkish colour that white text cannot reach within 0.14 of lightness keeps its fill and gets a dark
// text of its own hue.
TEST(ContrastTest, FillForFallsBackToDarkTextWhenDarkeningIsNotEnough) {
  const QColor blue = argb(0xFF29B6F6);  // a light blue of luminance 0.41
  const FillPair pair = fillFor(blue);
  EXPECT_EQ(pair.fill.rgba(), blue.rgba());
  EXPECT_GE(contrastRatio(pair.text, blue), 4.5);
  EXPECT_LE(lightness(pair.text), 0.12 + 1e-3);
  EXPECT_NEAR(hue(pair.text), hue(blue), 1.0);  // so dark an 8-bit colour holds its hue to about a degree
}

TEST(ContrastTest, ReadableOnStepsLightnessAwayFromTheBackground) {
  const QColor grey = argb(0xFF808080);

  const QColor onWhite = readableOn(grey, Qt::white);
  EXPECT_GE(contrastRatio(onWhite, Qt::white), 4.5);
  EXPECT_LT(lightness(onWhite), lightness(grey));
  // Only as far as needed: one step lighter would fall short.
  Hsl lighter = Hsl::fromColor(onWhite);
  lighter.lightness += 0.02;
  EXPECT_LT(contrastRatio(lighter.toColor(), Qt::white), 4.5);

  EXPECT_EQ(readableOn(grey, Qt::black).rgba(), grey.rgba());

  // Dark background: lighter.
  const QColor onDark = readableOn(argb(0xFF404040), argb(0xFF202020));
  EXPECT_GT(lightness(onDark), lightness(argb(0xFF404040)));
  EXPECT_GE(contrastRatio(onDark, argb(0xFF202020)), 4.5);

  // The text comes back opaque.
  EXPECT_EQ(readableOn(argb(0x40808080), Qt::black).alpha(), 255);
}

// At most 50 steps of 0.02: an impossible ratio ends at the limit, short of it.
TEST(ContrastTest, ReadableOnGivesUpAfterFiftySteps) {
  // On a light background the text darkens: 0.50 − 50 × 0.02 reaches 0 and stays there.
  EXPECT_NEAR(lightness(readableOn(argb(0xFF808080), argb(0xFFC0C0C0), 25.0)), 0.0, 1e-3);
  // On a dark one it lightens; 20 steps from 0.60 reach 1, the other 30 change nothing.
  EXPECT_NEAR(lightness(readableOn(argb(0xFF4D8FCC), argb(0xFF7F7F7F), 25.0)), 1.0, 1e-3);
  // Within the limit the ratio is reached as usual.
  EXPECT_GE(contrastRatio(readableOn(argb(0xFF333333), Qt::black), Qt::black), 4.5);
}

// Colours are painted with 8 bits a channel. What fillFor and readableOn hand out is such a colour,
// and it is that colour, not a finer one it would be rounded to, that reaches the ratio.
TEST(ContrastTest, ReturnedColoursReachTheirRatioAsPainted) {
  const auto painted = [](const QColor& c) { return QColor::fromRgba(c.rgba()); };
  const QColor white(Qt::white);

  // A grey whose darkened fill reached 7:1 only before rounding (6.96:1 as painted).
  const FillPair grey = fillFor(argb(0xFF767676), 7.0);
  EXPECT_EQ(grey.text, white);
  EXPECT_EQ(grey.fill, painted(grey.fill));
  EXPECT_GE(contrastRatio(painted(grey.fill), white), 7.0) << std::hex << grey.fill.rgba();

  // Across hues, lightnesses and ratios: every darkened fill carries white text, and every readable
  // text reaches its ratio unless it ran into black or white first.
  for (int hue = 0; hue < 360; hue += 30) {
    for (int step = 1; step < 20; ++step) {
      const QColor color = painted(Hsl{double(hue), 0.8, step * 0.05, 1.0}.toColor());
      for (const double ratio : {3.0, 4.5, 7.0}) {
        SCOPED_TRACE(testing::Message() << "hue " << hue << ", lightness " << step * 0.05 << ", ratio " << ratio);
        const FillPair pair = fillFor(color, ratio);
        EXPECT_EQ(pair.fill, painted(pair.fill));
        EXPECT_EQ(pair.text, painted(pair.text));
        if (pair.fill != color) {
          EXPECT_GE(contrastRatio(painted(pair.fill), white), ratio);
        }

        for (const QColor background : {white, QColor(Qt::black), argb(0xFF141418)}) {
          const QColor text = readableOn(color, background, ratio);
          EXPECT_EQ(text, painted(text));
          const double lightness = Hsl::fromColor(text).lightness;
          if (lightness > 0.01 && lightness < 0.99) {
            EXPECT_GE(contrastRatio(painted(text), background), ratio);
          }
        }
      }
    }
  }
}
