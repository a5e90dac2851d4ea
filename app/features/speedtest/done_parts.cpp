#include "app/features/speedtest/done_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "app/features/speedtest/action_button.h"
#include "app/features/speedtest/quality_row.h"
#include "app/features/speedtest/speed_test_text.h"

DoneActions::DoneActions(bool hasResult, std::function<void()> onTestAgain, QWidget* parent)
    : QWidget(parent),
      resultSaved(hasResult),
      again(new ActionButton(QStringLiteral("refresh"), tr("Test again"), ActionButton::Look::outlined)),
      shareButton(new ActionButton(QStringLiteral("share"), tr("Share result"), ActionButton::Look::filled)) {
  setObjectName(QStringLiteral("test-done-actions"));
  again->setObjectName(QStringLiteral("test-again"));
  shareButton->setObjectName(QStringLiteral("test-share"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, kTopGap, 0, 0);
  row->setSpacing(kSpacing);
  row->addStretch();
  row->addWidget(again);
  row->addWidget(shareButton);
  row->addStretch();
  // Sharing needs the saved result and the share dialog. The dialog is not part of the App yet: until
  // it is connected to `share()`'s clicks, the button stays hidden even when a result exists.
  shareButton->setVisible(false);
  connect(again, &QAbstractButton::clicked, this, std::move(onTestAgain));
}

DoneFooter::DoneFooter(const std::optional<SpeedTestResult>& result, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("test-done-footer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGap);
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
