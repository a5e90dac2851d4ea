/*
 * Renders the share cards to images and checks them by size, widget geometry and pixel colour.
 * Small builders supply results and daily usage with fixed dates, so the texts and bars stay the
 * same from run to run. A card is rendered first; its child widgets are then located in logical
 * coordinates and scaled by 3 to find the matching area of the image. Colours are compared with
 * some tolerance, and mostly by counting matching pixels, so that antialiasing does not decide a
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QPushButton>

#include "app/core/format.h"
#include "app/core/theme/theme.h"
#include "app/data/speed_test_result.h"
#include "app/features/share/card_parts.h"
#include "app/features/share/result_card.h"
#include "app/features/share/usage_card.h"

namespace {

// Everything but the speeds is constant, and the upload is a fifth of the download: 245 gives 49.
SpeedTestResult result(double download) {
  SpeedTestResult r;
  r.id = 7;
  r.time = QDateTime(QDate(2025, 3, 5), QTime(14, 5));
  r.download = download;
  r.upload = download / 5;
  r.ping = 12.4;
  r.jitter = 1.8;
  r.net = "wifi";
  r.server = "FRA";
  r.dataUsed = 250'000'000;
  return r;
}

// Wi-Fi grows by the day so that the bars differ in height: the first day has 100 MB down and 10
// MB up, the seventh 700 MB and 70 MB. Mobile traffic is the same each day and in the download
// direction, and it is zero unless asked for.
std::vector<UsageBucket> days(int count, std::int64_t mobile = 0) {
  std::vector<UsageBucket> buckets;
  for (int i = 0; i < count; ++i) {
    UsageBucket b;
    b.start = QDate(2025, 3, 1).addDays(i);
    b.wifiRx = (i + 1) * 100'000'000LL;
    b.wifiTx = (i + 1) * 10'000'000LL;
    b.mobileRx = mobile;
    buckets.push_back(b);
  }
  return buckets;
}

// Colours equal up to antialiasing and rounding.
bool near(QColor a, QColor b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The part of `image` (drawn at pixel ratio 3) covered by `widget`, in the card's logical coordinates.
QRect pixelsOf(const QWidget* widget, const QWidget* card) {
  // Mapping through the card adds up the offsets of all parents in between, so it also works for
  // widgets nested in rows.
  const QRect logical(widget->mapTo(card, QPoint(0, 0)), widget->size());
  return QRect(logical.topLeft() * 3, logical.size() * 3);
}

// The bounds are inclusive because the bottom and right of a QRect are its last row and column
// inside. Each match adds 1 through the bool.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& matches) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += matches(image.pixelColor(x, y));
  return n;
}

// Expected colours come from the cards' own theme and not from that of any window.
const Brand& brand() { return ShareCard::theme().brand; }

}  // namespace

TEST(ShareCards, ACardIs1080By1350PixelsWhateverItsContent) {
  // A short and a long number, as the larger text must not stretch the card. The month below does
  // the same with 31 bars.
  for (double download : {2.5, 940.0}) {
    ResultCard card(result(download), TestUnit::mbps);
    const QImage image = ShareCard::render(&card);
    EXPECT_EQ(image.size(), QSize(1080, 1350)) << download;
  }
  UsageCard usage("March 2025", days(31), NetFilter::all, false, false);
  EXPECT_EQ(ShareCard::render(&usage).size(), QSize(1080, 1350));
}

TEST(ShareCards, AResultCardDrawsEachRegionWhereItsLayoutPutsIt) {
  ResultCard card(result(245), TestUnit::mbps);
  const QImage image = ShareCard::render(&card);

  // The corner far from both glows is the card's near-black.
  EXPECT_EQ(image.pixelColor(1078, 2), QColor::fromRgba(ShareCard::kBackground));
  // Header, download value, level strip, stats and footer lie top to bottom in that order.
  const auto* header = card.findChild<CardHeader*>();
  const auto* value = card.findChild<CardBigValue*>();
  const auto stats = card.findChildren<CardStat*>();
  const auto* footer = card.findChild<CardFooter*>();
  ASSERT_TRUE(header && value && footer);
  ASSERT_EQ(stats.size(), 3);
  const QWidget* strip = card.levelStrip();
  // The header's own geometry is already in the card's coordinates, whereas the other widgets are
  // mapped, since they may sit inside a nested layout.
  EXPECT_LT(header->geometry().bottom(), value->mapTo(&card, QPoint(0, 0)).y());
  EXPECT_LT(value->mapTo(&card, QPoint(0, value->height())).y(), strip->mapTo(&card, QPoint(0, 0)).y());
  EXPECT_LT(strip->mapTo(&card, QPoint(0, strip->height())).y(), stats[0]->mapTo(&card, QPoint(0, 0)).y());
  EXPECT_LT(stats[0]->mapTo(&card, QPoint(0, stats[0]->height())).y(), footer->mapTo(&card, QPoint(0, 0)).y());
  // The card is 450 logical units high (1350 / 3), and the footer must end 18 above its lower
  // edge.
  EXPECT_EQ(footer->mapTo(&card, QPoint(0, footer->height())).y(), 450 - 18);
  EXPECT_EQ(value->parts(), formatTestSpeed(TestUnit::mbps, 245));

  // The logo's orange in the header, the number in white, lit level bars in the download colour.
  EXPECT_GT(countPixels(image, pixelsOf(header, &card), [](QColor c) { return c.red() > 200 && c.blue() < 80; }), 200);
  EXPECT_GT(countPixels(image, pixelsOf(value, &card), [](QColor c) { return near(c, Qt::white, 3); }), 2000);
  EXPECT_GT(countPixels(image, pixelsOf(strip, &card), [](QColor c) { return near(c, brand().download, 12); }), 100);
  // Each stat tile is lighter than the card around it; ping's number is white.
  for (const CardStat* stat : stats) {
    // The samples are in image pixels: 6 above the tile's last row is 2 logical units inside it,
    // and 9 below is 3 units outside. Both keep clear of the edge, and the sums must differ by
    // more than 20 to count as lighter.
    const QRect tile = pixelsOf(stat, &card);
    const QColor inside = image.pixelColor(tile.center().x(), tile.bottom() - 6);
    const QColor outside = image.pixelColor(tile.center().x(), tile.bottom() + 9);
    EXPECT_GT(inside.red() + inside.green() + inside.blue(), outside.red() + outside.green() + outside.blue() + 20)
        << stat->label().toStdString();
  }
  EXPECT_GT(countPixels(image, pixelsOf(stats[1], &card), [](QColor c) { return near(c, Qt::white, 3); }), 50);
  // The footer's pill runs from the brand's fill to its end colour.
  const QRect pill = pixelsOf(footer, &card);
  // Sampled 60 pixels, or 20 logical units, in from each end to avoid the rounded corners. The
  // gradient has already moved a little there, hence the wider tolerance.
  EXPECT_TRUE(near(image.pixelColor(pill.left() + 60, pill.top() + 6), brand().fill, 10));
  EXPECT_TRUE(near(image.pixelColor(pill.right() - 60, pill.top() + 6), brand().fillEnd, 10));
}

// The images must match pixel for pixel. The second card is a child of a window with a light theme
// and a blue accent, so anything taken from the parent would show up as a difference.
TEST(ShareCards, CardsLookTheSameUnderALightThemeWithAnotherAccent) {
  ResultCard lone(result(245), TestUnit::mbps);
  const QImage alone = ShareCard::render(&lone);
  QWidget window;
  applyTheme(&window, buildTheme(QColor(0x3D, 0x5A, 0xFE), Brightness::light));
  window.resize(800, 800);
  auto* card = new ResultCard(result(245), TestUnit::mbps, &window);
  window.show();
  EXPECT_EQ(ShareCard::render(card), alone);

  // Mobile traffic is included so that the hotspot part, which is drawn in the accent colour, is
  // compared too.
  const auto buckets = days(7, 50'000'000);
  UsageCard loneUsage("3 Mar – 9 Mar", buckets, NetFilter::all, true, false);
  const QImage usageAlone = ShareCard::render(&loneUsage);
  auto* usage = new UsageCard("3 Mar – 9 Mar", buckets, NetFilter::all, true, false, &window);
  usage->show();
  EXPECT_EQ(ShareCard::render(usage), usageAlone);
}

// The stats show the split between networks when all of them are included and hotspot is on; with
// one network, or without hotspot, they show download and upload. The bar colour is one that must
// appear in the strip, not necessarily the sole one.
TEST(ShareCards, AUsageCardDrawsItsBarsAndPicksItsStats) {
  struct Case {
    const char* name;
    std::vector<UsageBucket> buckets;
    NetFilter filter;
    bool hotspot;
    QStringList stats;
    QString network;
    QColor bars;
  };
  const std::vector<Case> cases{
      {"a week without hotspot",
       days(7),
       NetFilter::all,
       false,
       {"Download", "Upload"},
       "All networks",
       brand().download},
      {"hotspot split out",
       days(7, 80'000'000),
       NetFilter::all,
       true,
       {"Hotspot", "Wi\u2011Fi & Ethernet"},
       "All networks",
       brand().accent},
      {"hotspot alone",
       days(7, 80'000'000),
       NetFilter::mobile,
       true,
       {"Download", "Upload"},
       "Hotspot",
       brand().accent},
      {"Wi-Fi alone",
       days(7, 80'000'000),
       NetFilter::wifi,
       true,
       {"Download", "Upload"},
       "Wi\u2011Fi & Ethernet",
       brand().upload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsageCard card("3 Mar – 9 Mar", c.buckets, c.filter, c.hotspot, false);
    const QImage image = ShareCard::render(&card);
    QStringList labels;
    for (const CardStat* stat : card.findChildren<CardStat*>()) labels << stat->label();
    EXPECT_EQ(labels, c.stats);
    EXPECT_EQ(UsageCard::networkText(c.filter, c.hotspot), c.network);
    EXPECT_GT(countPixels(image, pixelsOf(card.barStrip(), &card), [&](QColor p) { return near(p, c.bars, 12); }), 300);
  }
}

TEST(ShareCards, AUsageCardOfFewBucketsMarksNoAverageAndShowsOnlyTheFirstDate) {
  struct Case {
    int buckets;
    QStringList dates;
  };
  for (const Case& c : {Case{3, {"1 Mar"}}, Case{4, {"1 Mar", "4 Mar"}}}) {
    // Four buckets are the least for which an average is marked; with three there is no value at
    // all.
    EXPECT_EQ(UsageCard::averageMark(days(c.buckets), NetFilter::all).has_value(), c.buckets >= 4);
    UsageCard card("Few days", days(c.buckets), NetFilter::all, false, false);
    QStringList shown;
    // Picks the date labels out of all the card's texts: "1 Mar" has 5 characters and a two-digit
    // day 6, so longer texts ending the same way are left out.
    for (const CardText* text : card.findChildren<CardText*>())
      if (text->text().endsWith("Mar") && text->text().size() <= 6) shown << text->text();
    EXPECT_EQ(shown, c.dates) << c.buckets;
  }
}
