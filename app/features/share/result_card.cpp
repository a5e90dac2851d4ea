/*
 * Builds the picture card of one speed test from the shared card parts. A free function stacks the
 * content from top to bottom, the base frame takes it over, and the constructor then finds the
 * level strip in that tree and words the same values for assistive technology. Values are
 * formatted during construction, so a finished card doesn't follow a later change of unit.
 */
#include "app/features/share/result_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/clock_style.h"
#include "app/core/format.h"
#include "app/core/theme/theme.h"
#include "app/data/speed_test_result.h"
#include "app/elements/gauge_fraction.h"
#include "app/elements/level_bars.h"

namespace {

QWidget* resultContent(const SpeedTestResult& result, TestUnit unit) {
  const Brand& brand = ShareCard::theme().brand;
  const QColor white = Qt::white;
  const SpeedParts download = formatTestSpeed(unit, result.download);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new CardHeader(
      {formatDatePattern(result.time, QStringLiteral("d MMM y")), formatClock(result.time, systemUses24HourClock())}));
  // This stretch and the one below the strip split the spare height 3 : 4: with 70 px to spare, 30
  // go above the download block and 40 below it.
  column->addStretch(3);
  column->addWidget(new CardLabel(QStringLiteral("arrow-down"), QStringLiteral("Download"), brand.downloadText));
  column->addSpacing(6);
  column->addWidget(new CardBigValue(download, ResultCard::kDownloadSize));
  column->addSpacing(18);
  // The fill comes from the raw download, so it is the same in whichever unit the number is shown.
  // The lambda copies the bars because it paints after this function has returned.
  const LevelBars level(
      {gaugeFraction(result.download), brand.download, brand.accentSecond, QColor::fromRgbF(1, 1, 1, 0.10f)});
  auto* strip =
      new CardStrip(ResultCard::kLevelHeight, [level](QPainter& painter, QSizeF size) { level.paint(painter, size); });
  strip->setObjectName(QStringLiteral("level-strip"));
  column->addWidget(strip);
  column->addStretch(4);
  column->addSpacing(12);
  auto* stats = new QHBoxLayout;
  stats->setSpacing(8);
  stats->addWidget(new CardStat(QStringLiteral("arrow-up"), QStringLiteral("Upload"),
                                formatTestSpeed(unit, result.upload), brand.uploadText),
                   1);
  stats->addWidget(new CardStat(QStringLiteral("stopwatch"), QStringLiteral("Ping"),
                                {formatMs(result.ping), QStringLiteral("ms")}, white),
                   1);
  stats->addWidget(new CardStat(QStringLiteral("pulse"), QStringLiteral("Jitter"),
                                {formatMs(result.jitter), QStringLiteral("ms")}, white),
                   1);
  column->addLayout(stats);
  column->addSpacing(14);
  column->addWidget(new CardFooter(QStringLiteral("Test yours at ")));
  return body;
}

}  // namespace

// The base is constructed before `level`, so the content tree is there to search. The name must
// match the one set in resultContent, or the lookup gives null.
ResultCard::ResultCard(const SpeedTestResult& result, TestUnit unit, QWidget* parent)
    : ShareCardFrame(resultContent(result, unit), parent), level(findChild<CardStrip*>(QStringLiteral("level-strip"))) {
  setAccessibleName(tr("Speed test result card"));
  setAccessibleDescription(
      tr("%1, %2. Download %3, upload %4, ping %5 ms, jitter %6 ms")
          .arg(formatDatePattern(result.time, QStringLiteral("d MMM y")),
               formatClock(result.time, systemUses24HourClock()), formatTestSpeed(unit, result.download).toString(),
               formatTestSpeed(unit, result.upload).toString(), formatMs(result.ping), formatMs(result.jitter)));
}
