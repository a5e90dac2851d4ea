/*
 * Turns pings measured under load into the delay they add to the idle ping, a three-step rating
 * and the texts that present it. For a whole result, the rating, the spoken text and the
 * explanation all rest on worstAddedMs, so they speak of the same figure.
 */
#include "app/features/speedtest/added_delay.h"

#include <algorithm>

#include "app/core/format.h"

namespace {

// Both bounds are exclusive: 29.9 is low, 30 is moderate and 100 is high. The text in
// explanation() spells out the same numbers, so change them together.
constexpr double lowBelowMs = 30;
constexpr double moderateBelowMs = 100;

// "48 ms" with a no-break space, for texts inside sentences.
QString msInSentence(double ms) { return formatMs(ms) + QStringLiteral("\u00A0ms"); }

QString spokenDirection(std::optional<double> ms, const QString& activity) {
  return (ms ? msInSentence(*ms) : QStringLiteral("not measured")) + u' ' + activity;
}

AddedDelay rate(double addedMs) {
  if (addedMs < lowBelowMs) return AddedDelay::low;
  if (addedMs < moderateBelowMs) return AddedDelay::moderate;
  return AddedDelay::high;
}

}  // namespace

// No floor at 0 here, unlike worstAddedMs, but a negative difference still rates as low.
AddedDelay AddedDelayRating::of(double loadedMs, double idleMs) { return rate(loadedMs - idleMs); }

std::optional<double> AddedDelayRating::worstAddedMs(const SpeedTestResult& result) {
  std::optional<double> worst;
  for (const auto& loaded : {result.loadedPingDown, result.loadedPingUp}) {
    // Starting from 0 keeps a loaded ping below the idle one from giving a negative delay. With an
    // idle ping of 20, loaded pings of 55 and 18 give 35; 18 alone gives 0, which is still a
    // measurement and not an absent value.
    if (loaded) worst = std::max(worst.value_or(0), *loaded - result.ping);
  }
  return worst;
}

std::optional<AddedDelay> AddedDelayRating::of(const SpeedTestResult& result) {
  const auto added = worstAddedMs(result);
  if (!added) return std::nullopt;
  return rate(*added);
}

QString AddedDelayRating::label(AddedDelay rating) {
  switch (rating) {
    case AddedDelay::low:
      return QStringLiteral("Low");
    case AddedDelay::moderate:
      return QStringLiteral("Moderate");
    // High shares the return after the switch, so every path returns a label.
    case AddedDelay::high:
      break;
  }
  return QStringLiteral("High");
}

QString AddedDelayRating::pingText(std::optional<double> ms) {
  return ms ? formatMs(*ms) + QStringLiteral(" ms") : QStringLiteral("—");
}

QString AddedDelayRating::spoken(const SpeedTestResult& result) {
  QString text = QStringLiteral("Latency under load: ") +
                 spokenDirection(result.loadedPingDown, QStringLiteral("while downloading")) + QStringLiteral(", ") +
                 spokenDirection(result.loadedPingUp, QStringLiteral("while uploading"));
  // When neither direction was measured there is no rating, and the text ends after two "not
  // measured" parts.
  if (const auto rating = of(result)) text += QStringLiteral(". Added delay: ") + label(*rating).toLower();
  return text;
}

QString AddedDelayRating::explanation(const SpeedTestResult& result) {
  QString text = QStringLiteral(
      "Bufferbloat: how much longer everything on your connection waits while it is busy downloading or "
      "uploading.");
  if (const auto added = worstAddedMs(result)) {
    text += QStringLiteral(" This test added up to %1 to the idle ping of %2.")
                .arg(msInSentence(*added), msInSentence(result.ping));
  }
  return text + QStringLiteral(" Under 30\u00A0ms is low, under 100\u00A0ms moderate, more is high.");
}
