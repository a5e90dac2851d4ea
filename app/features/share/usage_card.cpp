/*
 * Builds the content of a shareable usage card once, at construction: the buckets are summed, laid
 * out from top to bottom and handed to the frame. The same buckets and filter drive the figures,
 * the bars and the accessible description, so these agree with each other. The bar strip is
 * created deep inside the content and found again by its object name once the frame exists.
 */
#include "app/features/share/usage_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "app/core/theme/theme.h"
#include "app/elements/usage_bars.h"

namespace {

// `total`, `received` and `sent` follow the network filter, while `hotspot` and `wifi` are always
// the full amounts of their network.
struct Sums {
  std::int64_t total = 0, received = 0, sent = 0, hotspot = 0, wifi = 0;
};

// For one bucket with mobileRx 5, mobileTx 1, wifiRx 20 and wifiTx 4, the mobile filter gives
// received 5 and sent 1, yet still hotspot 6 and wifi 24. An empty list gives zeros.
Sums sums(const std::vector<UsageBucket>& buckets, NetFilter filter) {
  Sums s;
  // Each flag only excludes the other network, so NetFilter::all leaves both set.
  const bool mobile = filter != NetFilter::wifi;
  const bool wifi = filter != NetFilter::mobile;
  for (const UsageBucket& b : buckets) {
    s.total += b.total(filter);
    s.received += (mobile ? b.mobileRx : 0) + (wifi ? b.wifiRx : 0);
    s.sent += (mobile ? b.mobileTx : 0) + (wifi ? b.wifiTx : 0);
    s.hotspot += b.mobileRx + b.mobileTx;
    s.wifi += b.wifiRx + b.wifiTx;
  }
  return s;
}

QWidget* secondaryLine(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
  return new CardText(text, ShareCard::font(ShareCard::theme().textTheme.labelMedium),
                      QColor::fromRgba(ShareCard::kSecondary), alignment);
}

// Returns a widget without a parent, for the caller to hand on. `months` changes only the date
// pattern and the wording of the average; the buckets are drawn as they come.
QWidget* usageContent(const QString& title, const std::vector<UsageBucket>& buckets, NetFilter filter, bool hasHotspot,
                      bool months) {
  const Brand& brand = ShareCard::theme().brand;
  const TextTheme& type = ShareCard::theme().textTheme;
  const Sums sum = sums(buckets, filter);
  // Two-coloured bars and the hotspot and Wi‑Fi stats need both hotspot data and an unfiltered
  // view; a single network has nothing to split.
  const bool split = hasHotspot && filter == NetFilter::all;
  // Without hotspot data the filter has no influence on the colour.
  const QColor main = hasHotspot ? (filter == NetFilter::wifi ? brand.upload : brand.accent) : brand.download;
  const QColor second = split ? brand.upload : main;
  const QString datePattern = months ? QStringLiteral("MMM") : QStringLiteral("d MMM");
  const double average = averagePerBucket(buckets, filter);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new CardHeader({QStringLiteral("Data usage"), UsageCard::networkText(filter, hasHotspot)}));
  // The spare height is shared 2 to 3 between this stretch and the one above the stats: 50 spare
  // pixels become 20 here and 30 there.
  column->addStretch(2);
  column->addWidget(new CardLabel(QStringLiteral("database"), QStringLiteral("Data used"), brand.downloadText));
  column->addSpacing(6);
  column->addWidget(new CardBigValue(bytesParts(double(sum.total)), UsageCard::kTotalSize));
  column->addSpacing(6);
  column->addWidget(new CardText(title, ShareCard::font(type.titleMedium.withWeight(QFont::Bold)), Qt::white));
  column->addSpacing(2);
  column->addWidget(secondaryLine(formatBytes(average) +
                                  (months ? QStringLiteral(" a month") : QStringLiteral(" a day")) +
                                  QStringLiteral(" on average")));
  column->addSpacing(14);

  // The first value of a pair belongs to `main` and the second to `second`, so hotspot must come
  // before Wi‑Fi. Unsplit bars carry their whole value first and 0 second.
  std::vector<UsageBars::Pair> pairs;
  for (const UsageBucket& b : buckets) {
    if (split)
      pairs.push_back({b.mobileRx + b.mobileTx, b.wifiRx + b.wifiTx});
    else
      pairs.push_back({b.total(filter), 0});
  }
  const UsageBars bars(
      {pairs, main, second, QColor::fromRgbF(1, 1, 1, 0.10f), UsageCard::averageMark(buckets, filter)});
  // The lambda holds its own copy of `bars`, so painting does not depend on this function's local.
  auto* strip =
      new CardStrip(UsageCard::kBarsHeight, [bars](QPainter& painter, QSizeF size) { bars.paint(painter, size); });
  // The constructor looks the strip up by this name; changing it in one place only would leave its
  // `bars` pointer null.
  strip->setObjectName(QStringLiteral("usage-strip"));
  column->addWidget(strip);

  // front() and back() are undefined on an empty vector, so without buckets the whole dates row is
  // left out.
  if (!buckets.empty()) {
    column->addSpacing(6);
    auto* dates = new QHBoxLayout;
    dates->addWidget(secondaryLine(formatDatePattern(buckets.front().start.startOfDay(), datePattern)), 1);
    // One to three buckets show only the first date; from four on the last one is added at the
    // right edge. Nothing is sorted here, so the buckets must already be in date order.
    if (buckets.size() > 3)
      dates->addWidget(secondaryLine(formatDatePattern(buckets.back().start.startOfDay(), datePattern), Qt::AlignRight),
                       1);
    column->addLayout(dates);
  }
  column->addStretch(3);
  column->addSpacing(12);
  auto* stats = new QHBoxLayout;
  stats->setSpacing(8);
  if (split) {
    stats->addWidget(new CardStat(QStringLiteral("broadcast"), QStringLiteral("Hotspot"),
                                  bytesParts(double(sum.hotspot)), brand.accentText),
                     1);
    stats->addWidget(new CardStat(QStringLiteral("wifi"), QStringLiteral("Wi\u2011Fi & Ethernet"),
                                  bytesParts(double(sum.wifi)), brand.uploadText),
                     1);
  } else {
    stats->addWidget(new CardStat(QStringLiteral("arrow-down"), QStringLiteral("Download"),
                                  bytesParts(double(sum.received)), brand.downloadText),
                     1);
    stats->addWidget(new CardStat(QStringLiteral("arrow-up"), QStringLiteral("Upload"), bytesParts(double(sum.sent)),
                                  brand.uploadText),
                     1);
  }
  column->addLayout(stats);
  column->addSpacing(14);
  column->addWidget(new CardFooter(QStringLiteral("Track yours with Tavelin · ")));
  return body;
}

}  // namespace

std::optional<double> UsageCard::averageMark(const std::vector<UsageBucket>& buckets, NetFilter filter) {
  if (buckets.size() < size_t(kAverageFrom)) return std::nullopt;
  return averagePerBucket(buckets, filter);
}

QString UsageCard::networkText(NetFilter filter, bool hasHotspot) {
  // Without hotspot data the filter is ignored: even NetFilter::wifi reads "All networks".
  if (!hasHotspot || filter == NetFilter::all) return QStringLiteral("All networks");
  return filter == NetFilter::mobile ? QStringLiteral("Hotspot") : QStringLiteral("Wi\u2011Fi & Ethernet");
}

// The base class is initialised before `bars`, so the content already exists when findChild
// searches for the strip.
UsageCard::UsageCard(const QString& title, const std::vector<UsageBucket>& buckets, NetFilter filter, bool hasHotspot,
                     bool months, QWidget* parent)
    : ShareCardFrame(usageContent(title, buckets, filter, hasHotspot, months), parent),
      bars(findChild<CardStrip*>(QStringLiteral("usage-strip"))) {
  const Sums sum = sums(buckets, filter);
  setAccessibleName(tr("Data usage card"));
  // The multi-argument arg() replaces all the markers in one pass, so a "%2" inside the title
  // stays as it is. The average is spoken for any number of buckets, even when too few for the
  // mark on the bars.
  setAccessibleDescription(tr("%1, %2: %3 used, %4 on average")
                               .arg(title, networkText(filter, hasHotspot), formatBytes(double(sum.total)),
                                    formatBytes(averagePerBucket(buckets, filter))));
}
