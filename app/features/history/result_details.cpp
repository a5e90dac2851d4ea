/*
 * Turns one result into text and into a widget of labelled rows. ResultDetails fixes its row data
 * in the constructor but creates the row widgets in _build, once the first resize has given it a
 * width. Later resizes rebuild them only when the width crosses the limit between stacked and
 * side-by-side rows. DetailText keeps the full string and cuts only what it shows, so the heading
 * can be read back whole. The share button stands apart and carries its own copy of the result.
 */
#include "app/features/history/result_details.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/clock_style.h"
#include "app/core/colos.h"
#include "app/core/format.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/features/share/share_dialog.h"
#include "app/features/speedtest/added_delay.h"

namespace {

QString msText(double ms) { return formatMs(ms) + QStringLiteral(" ms"); }

// `text` cut to at most `lines` lines of `width`, the last one ending in an ellipsis when cut.
QString elidedLines(const QString& text, const QFont& font, double width, int lines) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QString shown;
  for (int i = 0; i < lines; ++i) {
    // Lines are broken at `width` one by one. `shown` joins them without line breaks, leaving the
    // label's own word wrap to break the text again.
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const QString part = text.mid(line.textStart(), line.textLength());
    // On the last allowed line with text still left over, the whole remainder is elided, not just
    // this line's part, so that the ellipsis appears. With `lines` 2 and text for three, the first
    // line is kept whole and the second is cut.
    if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
      shown += QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    shown += part;
  }
  layout.endLayout();
  return shown;
}

// A selectable text; a value keeps its full text for assistive technology and shows at most
// `maxLines`, cut with an ellipsis.
class DetailText : public QLabel {
 public:
  // Without a colour of its own it takes the text colour of the theme it is shown in.
  DetailText(QString text, const TextStyle& style, std::optional<QColor> colour, Qt::Alignment alignment, int maxLines,
             QWidget* parent = nullptr)
      : QLabel(text, parent), full(std::move(text)), maxLines(maxLines) {
    // The font is set before any measuring, since resizeEvent breaks the lines with font().
    setFont(style.font(font(), userTextScale()));
    if (colour) {
      QPalette colours = palette();
      colours.setColor(QPalette::WindowText, *colour);
      setPalette(colours);
    }
    setAlignment(alignment | Qt::AlignTop);
    setWordWrap(maxLines > 1);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAccessibleName(full);
    // Its width comes from the row; its height follows from the lines that width gives.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Height follows width only for wrapping texts; a single-line one keeps the same height at
    // every width.
    policy.setHeightForWidth(wordWrap());
    setSizePolicy(policy);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Cutting starts from `full`, not from the text shown, so widening the label brings back what
    // was cut. The width is taken as at least 1.
    const QString shown = elidedLines(full, font(), std::max(1, width()), maxLines);
    // An unchanged text isn't set again, which spares a needless layout pass.
    if (shown != text()) setText(shown);
    QLabel::resizeEvent(event);
  }

 private:
  QString full;
  int maxLines;
};

// Returned without a parent; the layout it is added to hands it to the rows' widget, which then
// deletes it.
QWidget* divider() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  line->setBackgroundRole(QPalette::Mid);
  return line;
}

}  // namespace

QString serverText(const SpeedTestResult& result) {
  QString text = QStringLiteral("Cloudflare");
  // The server must be both present and non-empty, or the text would end in a bare separator.
  if (result.server && !result.server->isEmpty()) text += QStringLiteral(" · ") + serverLabel(*result.server);
  return text;
}

// The clock style comes from the caller here, while the heading of ResultDetails asks the system
// for it.
QString resultAsText(const SpeedTestResult& result, TestUnit unit, bool use24h) {
  return QStringList{
      QStringLiteral("Tavelin test, ") + formatDatePattern(result.time, QStringLiteral("d MMMM y")) +
          QStringLiteral(", ") + formatClock(result.time, use24h),
      QStringLiteral("Download: ") + formatTestSpeed(unit, result.download).toString(),
      QStringLiteral("Upload: ") + formatTestSpeed(unit, result.upload).toString(),
      QStringLiteral("Ping: ") + msText(result.ping),
      QStringLiteral("Jitter: ") + msText(result.jitter),
      QStringLiteral("Connection: ") + networkLabel(result.net),
      QStringLiteral("Server: ") + serverText(result),
  }
      .join(QLatin1Char('\n'));
}

QList<ResultDetails::Row> ResultDetails::_measurementRows(const SpeedTestResult& result, TestUnit unit) {
  // These four rows are there for every result; the latency under load and the rating add up to
  // three more. The constructor takes the size of this list as the divider's place, so a
  // measurement row belongs here and not in _connectionRows.
  QList<Row> rows{
      {QStringLiteral("arrow-down"), tr("Download"), formatTestSpeed(unit, result.download).toString(), Tint::download},
      {QStringLiteral("arrow-up"), tr("Upload"), formatTestSpeed(unit, result.upload).toString(), Tint::upload},
      {QStringLiteral("stopwatch"), tr("Ping"), msText(result.ping), Tint::none},
      {QStringLiteral("pulse"), tr("Jitter"), msText(result.jitter), Tint::none},
  };
  if (result.loadedPingDown)
    rows.append({QStringLiteral("stopwatch"), tr("Ping while downloading"), msText(*result.loadedPingDown)});
  if (result.loadedPingUp)
    rows.append({QStringLiteral("stopwatch"), tr("Ping while uploading"), msText(*result.loadedPingUp)});
  if (const auto rating = AddedDelayRating::of(result)) {
    // The one kind of row with a description, which _build turns into the value's tooltip and
    // accessible description.
    rows.append({QStringLiteral("gauge"), tr("Added delay"), AddedDelayRating::label(*rating), Tint::none,
                 AddedDelayRating::explanation(result)});
  }
  return rows;
}

QList<ResultDetails::Row> ResultDetails::_connectionRows(const SpeedTestResult& result) {
  QList<Row> rows{
      {networkIcon(result.net), tr("Connection"), networkLabel(result.net), Tint::none},
      {QStringLiteral("server"), tr("Server"), serverText(result), Tint::none},
  };
  if (result.ip && !result.ip->isEmpty())
    rows.append({QStringLiteral("globe"), tr("IP address"), *result.ip, Tint::none});
  rows.append({QStringLiteral("database"), tr("Data used"), formatBytes(double(result.dataUsed)), Tint::none});
  return rows;
}

// `dividerAfter` reads the size of `table`, so `table` must stay declared before it and must hold
// just the measurement rows at that moment; the connection rows are appended in the body. The rows
// are formatted once, so another unit needs a new widget.
ResultDetails::ResultDetails(const SpeedTestResult& result, TestUnit unit, QWidget* parent)
    : QWidget(parent), table(_measurementRows(result, unit)), dividerAfter(table.size()) {
  table += _connectionRows(result);
  const TextTheme& type = Theme::of(parent).textTheme;  // the type scale is the same in every theme
  const QString heading = formatDatePattern(result.time, QStringLiteral("EEEE, d MMMM y")) + QStringLiteral(" · ") +
                          formatClock(result.time, systemUses24HourClock());
  headingLabel =
      new DetailText(heading, type.titleMedium.withWeight(QFont::Bold), std::nullopt, Qt::AlignLeft, 3, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(headingLabel);
  column->addSpacing(12);
}

// Read from the accessible name because the label's visible text may have been cut to three lines.
QString ResultDetails::heading() const { return headingLabel->accessibleName(); }

// The limit grows with the text scale between 1 and 2: 300 at a scale of 0.8, 450 at 1.5 and 600
// at 3. A width exactly at the limit stays side by side.
bool ResultDetails::stacksAt(double width) { return width < kStackBelow * std::clamp(userTextScale(), 1.0, 2.0); }

void ResultDetails::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!built || stacksAt(width()) != stacked) _build();
  // Runs on every resize, not just after a rebuild, because half the width changes even when the
  // layout doesn't.
  if (!stacked)
    for (QLabel* label : std::as_const(labels)) label->setMaximumWidth(width() / 2);
}

// Replaces all row widgets for the current width. `stacked` is set first, since the rows below
// follow it and resizeEvent compares against it.
void ResultDetails::_build() {
  built = true;
  stacked = stacksAt(width());
  // Deleting the box deletes its rows too, so the pointers in `labels` must be cleared with it. On
  // the first build the box is null and the delete does nothing.
  delete rowsBox;
  labels.clear();
  rowsBox = new QWidget(this);
  const Theme& theme = Theme::of(this);
  const auto tinted = [&](Tint tint) -> std::optional<QColor> {
    if (tint == Tint::download) return theme.brand.downloadText;
    if (tint == Tint::upload) return theme.brand.uploadText;
    // Without a tint the icon falls back to the muted colour and the value to the theme's text
    // colour.
    return std::nullopt;
  };
  const TextStyle labelStyle = theme.textTheme.bodyMedium;
  const TextStyle valueStyle = theme.textTheme.bodyMedium.withWeight(QFont::Bold);
  auto* rowsColumn = new QVBoxLayout(rowsBox);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(stacked ? 12 : 14);
  for (qsizetype i = 0; i < table.size(); ++i) {
    const Row& row = table[i];
    // Comes before the first connection row: with four measurements, above the row at index 4.
    if (i == dividerAfter) rowsColumn->addWidget(divider());
    const std::optional<QColor> colour = tinted(row.tint);
    auto* icon = new AppIcon(row.icon, kIconSize);
    icon->setColor(colour.value_or(theme.mutedText()));
    auto* label = new DetailText(row.label, labelStyle, theme.mutedText(), Qt::AlignLeft, 1);
    auto* value = new DetailText(row.value, valueStyle, colour, stacked ? Qt::AlignLeft : Qt::AlignRight, 2);
    // Only the value explains itself, so that a screen reader hears the explanation once.
    value->setToolTip(row.description);
    value->setAccessibleDescription(row.description);
    auto* line = new QHBoxLayout;
    line->setSpacing(14);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    if (stacked) {
      auto* pair = new QVBoxLayout;
      pair->setSpacing(2);
      pair->addWidget(label);
      pair->addWidget(value);
      line->addLayout(pair, 1);
    } else {
      // DetailText ignores its text's width by default; here the label takes its natural width, up
      // to the half set in resizeEvent, and the value stretches over the rest.
      label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      labels.append(label);
      line->addWidget(label);
      line->addSpacing(2);  // with the row's spacing, 16 px before the value
      line->addWidget(value, 1);
    }
    rowsColumn->addLayout(line);
  }
  // The cast relies on the constructor having installed a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addWidget(rowsBox);
  // A child added to a parent that is already visible starts hidden, as happens on a rebuild.
  rowsBox->show();
}

ShareButton::ShareButton(const SpeedTestResult& result, TestUnit unit, bool filled, QWidget* parent)
    : ActionButton(filled ? Kind::tonal : Kind::text, QStringLiteral("share"), tr("Share result"), parent) {
  // The result and unit are captured by value, so the button doesn't depend on the caller's result
  // staying alive.
  connect(this, &QPushButton::clicked, this, [this, result, unit] { showShareResult(this, result, unit); });
}
