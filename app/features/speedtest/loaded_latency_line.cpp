/*
 * Builds one line of coloured rich text from a test result's two loaded pings and their rating.
 * The rating is worked out first: without a result or a rating the label hides and keeps its old
 * text, otherwise the text, tooltip and accessible strings are all refreshed from the same result.
 */
#include "app/features/speedtest/loaded_latency_line.h"

#include "app/core/theme/theme.h"
#include "app/features/speedtest/added_delay.h"
#include "app/features/speedtest/speed_test_text.h"

namespace {

QString coloured(const QString& text, const QColor& colour, bool bold = false) {
  const QString weight = bold ? QStringLiteral("font-weight:700;") : QString();
  // Unbreakable spaces keep each coloured piece whole when the label wraps.
  return QStringLiteral("<span style=\"%1color:%2\">%3</span>")
      .arg(weight, colour.name(), QString(text).replace(u' ', QStringLiteral("&nbsp;")));
}

}  // namespace

LoadedLatencyLine::LoadedLatencyLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("test-loaded-latency"));
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setAlignment(Qt::AlignHCenter);
  setFont(SpeedTestText::font(SpeedTestText::types().bodySmall, font()));
  hide();
}

void LoadedLatencyLine::showResult(const std::optional<SpeedTestResult>& result) {
  const auto rating = result ? AddedDelayRating::of(*result) : std::nullopt;
  setVisible(rating.has_value());
  if (!rating) return;
  const Theme& theme = Theme::of(this);
  const QColor ratingInk = *rating == AddedDelay::high ? theme.colorScheme.error : theme.brand.accentText;
  const QString down = QStringLiteral("↓ ") + AddedDelayRating::pingText(result->loadedPingDown);
  const QString up = QStringLiteral("↑ ") + AddedDelayRating::pingText(result->loadedPingUp);
  // The plain space is where the line may wrap. The " · " before the rating goes through
  // coloured(), so the rating stays joined to the upload figure.
  const QString gap = QStringLiteral(" &nbsp;");
  setText(coloured(tr("Loaded"), theme.mutedText()) + gap + coloured(down, theme.brand.downloadText, true) + gap +
          coloured(up, theme.brand.uploadText, true) + coloured(QStringLiteral(" · "), theme.mutedText()) +
          coloured(AddedDelayRating::label(*rating), ratingInk, true));
  setAccessibleName(AddedDelayRating::spoken(*result));
  setAccessibleDescription(AddedDelayRating::explanation(*result));
  setToolTip(AddedDelayRating::explanation(*result));
}
