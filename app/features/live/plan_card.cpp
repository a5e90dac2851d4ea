/*
 * Shows how much of the data plan is used and where the usage is heading. showPlan is the single
 * way in: it passes the plan and the date to planPace and spreads the result over the texts and
 * the bar. The card keeps no copy of the plan, so it shows the last call's figures until the next,
 * and its texts are empty before the first.
 */
#include "app/features/live/plan_card.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/format.h"
#include "app/core/theme/theme.h"
#include "app/elements/accessible_role.h"
#include "app/elements/one_line_text.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/live/plan_pace.h"

namespace {

// It joins a number to its unit, so the wrapping lines of the card cannot break between them.
constexpr QChar noBreak(0x00A0);

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

QString bytesText(std::int64_t bytes) { return formatBytes(double(bytes)).replace(' ', noBreak); }
QString dayText(const QDate& day) { return formatDatePattern(day.startOfDay(), QStringLiteral("EEE, d MMM")); }
// Rounds to the nearest whole percent: 0.996 reads as 100 %, although the bar changes colour only
// at a share of 1. Shares above 1 are kept, so 1.25 reads as 125 %.
QString percent(double share) { return QString::number(std::lround(share * 100)) + noBreak + '%'; }

}  // namespace

PlanBar::PlanBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(10);
  // Ignored makes the bar take whatever width the card offers, regardless of its size hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAccessibleRole(this, QAccessible::ProgressBar);
  setAccessibleName(tr("Data plan used"));
}

// The share is stored unclamped, so the spoken description can go past 100 %; only the painted
// width is capped.
void PlanBar::setShare(double share) {
  if (share == value) return;
  value = share;
  setAccessibleDescription(percent(share));
  update();
}

void PlanBar::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track = rect();
  const double radius = track.height() / 2;
  QColor empty = theme.colorScheme.onSurface;
  empty.setAlphaF(0.1f);
  painter.setBrush(empty);
  painter.drawRoundedRect(track, radius, radius);
  if (value <= 0) return;
  QRectF used = track;
  // The filled part is never narrower than the bar is high, which keeps its ends round: 1 % of a
  // 200-pixel track would be 2 pixels and is drawn as 10. A share of 1.25 fills just the track.
  used.setWidth(std::max(track.height(), track.width() * std::min(value, 1.0)));
  painter.setBrush(value >= 1 ? theme.colorScheme.error : theme.brand.accent);
  painter.drawRoundedRect(used, radius, radius);
}

PlanCard::PlanCard(QWidget* parent)
    : GlassCard(new QWidget, {20, 18, 20, 18}, 24, parent),
      share(new OneLineText(QString(), types().titleSmall.withWeight(QFont::Bold))),
      amount(new OneLineText(QString(), types().headlineSmall.withWeight(QFont::Bold))),
      bar(new PlanBar),
      days(new WordWrapText(QString(), types().bodyMedium)),
      pace(new WordWrapText(QString(), types().bodyMedium)) {
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* title = new QHBoxLayout;
  title->setSpacing(10);
  title->addWidget(new AppIcon(QStringLiteral("gauge"), 20));
  // The stretch on the title pushes the percentage to the right edge.
  title->addWidget(new OneLineText(tr("Data plan"), types().titleSmall.withWeight(QFont::DemiBold)), 1);
  title->addWidget(share);
  layout->addLayout(title);
  layout->addWidget(amount);
  layout->addWidget(bar);
  layout->addWidget(days);
  layout->addWidget(pace);
}

// On the tenth day of a 30-day cycle, with 5 GB used of 10 GB, planPace finds half a gigabyte a
// day. The card then shows 50 %, 21 days left with today counted, 15 GB projected, and running out
// on the twentieth day.
void PlanCard::showPlan(const PlanState& plan, const QDate& today) {
  const PlanPace at = planPace(plan, today);
  share->setText(percent(at.share));
  amount->setText(bytesText(plan.used) + tr(" of ") + bytesText(plan.allowance));
  bar->setShare(at.share);
  const QString left = at.daysLeft == 1 ? tr("1 day left") : QString::number(at.daysLeft) + tr(" days left");
  days->setText(left + tr(" · starts again ") + dayText(plan.cycleEnd));
  QString heading = tr("At this pace ") + bytesText(at.projected) + tr(" by the cycle’s end");
  // A used-up allowance replaces the projection altogether, and planPace gives no run-out day in
  // that case. With 12 GB used of 10 GB the line reports 2 GB over.
  if (plan.used >= plan.allowance)
    heading = tr("Allowance used up: ") + bytesText(plan.used - plan.allowance) + tr(" over");
  else if (at.runsOut)
    heading += tr(", running out on ") + dayText(*at.runsOut);
  pace->setText(heading);
}
