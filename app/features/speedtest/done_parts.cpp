/*
 * Builds the two pieces shown once a speed test has ended: a row of actions and a footer about the
 * result. Both are filled at construction from whether a result exists and do not change their
 * content here afterwards. Presses go straight to the callbacks given by the owner.
 */
#include "app/features/speedtest/done_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "app/features/speedtest/quality_row.h"
#include "app/features/speedtest/rounded_action_button.h"
#include "app/features/speedtest/speed_test_text.h"

DoneActions::DoneActions(bool hasResult, std::function<void()> onTestAgain,
                         std::function<void(QWidget* anchor)> onShare, QWidget* parent)
    : QWidget(parent),
      resultSaved(hasResult),
      again(new RoundedActionButton(QStringLiteral("refresh"), tr("Test again"), RoundedActionButton::Look::outlined)),
      shareButton(
          new RoundedActionButton(QStringLiteral("share"), tr("Share result"), RoundedActionButton::Look::filled)) {
  setObjectName(QStringLiteral("test-done-actions"));
  again->setObjectName(QStringLiteral("test-again"));
  shareButton->setObjectName(QStringLiteral("test-share"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, kTopGap, 0, 0);
  row->setSpacing(kSpacing);
  // Equal stretches on both sides centre the buttons. A hidden share button takes no room in the
  // layout, so "Test again" is then centred alone.
  row->addStretch();
  row->addWidget(again);
  row->addWidget(shareButton);
  row->addStretch();
  // The share button is created even without a result and only hidden, so share() still returns a
  // button.
  shareButton->setVisible(hasResult);
  connect(again, &QAbstractButton::clicked, this, std::move(onTestAgain));
  // `this` as the context ends the connection together with this widget, so the callback is not
  // run afterwards.
  connect(shareButton, &QAbstractButton::clicked, this, [this, onShare = std::move(onShare)] { onShare(shareButton); });
}

DoneFooter::DoneFooter(const std::optional<SpeedTestResult>& result, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("test-done-footer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGap);
  // Without a result the layout stays empty and both pointers stay null: quality() returns null
  // and detail() an empty string.
  if (!result) return;
  row = new QualityRow(*result);
  detailLine = SpeedTestText::label(detailText(*result), SpeedTestText::types().bodySmall, true);
  detailLine->setAlignment(Qt::AlignHCenter);
  column->addWidget(row);
  column->addWidget(detailLine);
}

QString DoneFooter::detail() const { return detailLine ? detailLine->text() : QString(); }

QString DoneFooter::detailText(const SpeedTestResult& result) {
  return networkLabel(result.net) + QStringLiteral(" · ") + formatBytes(double(result.dataUsed)) +
         QStringLiteral(" used");
}
