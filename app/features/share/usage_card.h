#pragma once

#include <optional>
#include <vector>

#include "app/features/share/card_parts.h"
#include "app/features/usage/usage_query.h"

// The picture card of a usage period: the total large, the period's title and average, one bar per
// bucket, and two stats: hotspot and Wi‑Fi when hotspot data is split out, else download and upload.
class UsageCard : public ShareCardFrame {
  Q_OBJECT

 public:
  static constexpr double kTotalSize = 72;
  static constexpr int kBarsHeight = 62;
  static constexpr int kAverageFrom = 4;  // buckets needed before the average is marked

  UsageCard(const QString& title, const std::vector<UsageBucket>& buckets, NetFilter filter, bool hasHotspot,
            bool months, QWidget* parent = nullptr);

  QWidget* barStrip() const { return bars; }
  // The average the bars mark: none for fewer than four buckets.
  static std::optional<double> averageMark(const std::vector<UsageBucket>& buckets, NetFilter filter);
  // The card's network label: "All networks", "Hotspot" or "Wi‑Fi & Ethernet".
  static QString networkText(NetFilter filter, bool hasHotspot);

 private:
  QWidget* bars;
};
