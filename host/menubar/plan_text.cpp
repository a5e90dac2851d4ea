/*
 * Words a plan's status for the tray menu and for the warning notification. Both take their byte
 * counts from amount, so the same usage reads alike in each; the warning also puts no-break spaces
 * inside amounts and the date, so that a wrapped line cannot part a number from its unit.
 */
#include "host/menubar/plan_text.h"

#include <QLocale>
#include <QRegularExpression>

#include "host/menubar/speed_format.h"

namespace PlanText {

namespace {

constexpr QChar noBreak(0x00A0);

QString inSentence(QString text) { return text.replace(' ', noBreak); }

}  // namespace

QString amount(long long bytes) {
  static const QRegularExpression zeros(QStringLiteral("\\.?0+ "));
  QString text = ByteFormat::string(bytes);
  // Only decimals may lose zeros: "7.20 GB" becomes "7.2 GB" and "10.0 GB" becomes "10 GB", but
  // without this check "100 MB" would become "1 MB".
  if (text.contains('.')) text.replace(zeros, QStringLiteral(" "));
  return text;
}

QString menuLine(const PlanStatus& status) {
  return QStringLiteral("Plan: ") + amount(status.used) + QStringLiteral(" of ") + amount(status.plan.bytes);
}

Warning warning(const PlanStatus& status) {
  const int level = status.give.value_or(status.level);
  const QString summary = level >= 100 ? QStringLiteral("Data plan used up")
                                       : QStringLiteral("Data plan at ") + QString::number(level) + noBreak + '%';
  // The locale is fixed so that the month's name stays English like the sentence around it.
  const QString restart = QLocale(QLocale::English, QLocale::UnitedStates).toString(status.cycle.next, "d MMM");
  const QString body = QStringLiteral("You have used ") + inSentence(amount(status.used)) +
                       QStringLiteral(" of your ") + inSentence(amount(status.plan.bytes)) + QStringLiteral(" plan (") +
                       QString::number(level) + noBreak + QStringLiteral("%). It starts again on ") +
                       inSentence(restart) + '.';
  return {summary, body};
}

}  // namespace PlanText
