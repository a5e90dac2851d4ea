/*
 * Builds the tray's label, the guide for its widest form and the tooltip from rates that
 * SpeedFormat has already written as number, space, unit. The label and the guide share the same
 * padding and the same joining of directions, so a change to either helper reaches both.
 */
#include "host/menubar/panel_text.h"

#include <algorithm>

#include <QStringList>

#include "host/menubar/speed_format.h"

namespace PanelText {
namespace {

constexpr QChar figureSpace(0x2007);       // as wide as a digit
constexpr QChar punctuationSpace(0x2008);  // as wide as a point
constexpr int paddedDigits = 3;

// Digits and the point are made up separately: "1.2" gets one figure space, "12" one figure space
// and a punctuation space, "999" the punctuation space alone.
QString padded(const QString& number) {
  int digits = 0;
  for (QChar c : number) digits += c.isDigit() ? 1 : 0;
  QString padding(std::max(paddedDigits - digits, 0), figureSpace);
  if (!number.contains('.')) padding += punctuationSpace;
  return padding + number;
}

// "↓ 12 MB/s", with the number padded.
QString direction(const QString& arrow, double rate, bool bits) {
  const QString text = SpeedFormat::string(rate, bits);
  // The first space ends the number; mid keeps it, so only the number is padded and the unit
  // follows unchanged.
  const qsizetype space = text.indexOf(' ');
  return arrow + ' ' + padded(text.left(space)) + text.mid(space);
}

QString join(const QString& mode, const QString& down, const QString& up) {
  if (mode == QLatin1String("download")) return down;
  if (mode == QLatin1String("upload")) return up;
  // Every mode other than the two above shows both directions.
  return down + ' ' + up;
}

}  // namespace

QString label(double rx, double tx, bool bits, const QString& mode) {
  return join(mode, direction(QStringLiteral("↓"), rx, bits), direction(QStringLiteral("↑"), tx, bits));
}

QString guide(bool bits, const QString& mode) {
  // "999" still goes through padded to gain the punctuation space that a label's whole numbers
  // carry.
  const QString widest = padded(QStringLiteral("999")) + (bits ? QStringLiteral(" Mbps") : QStringLiteral(" MB/s"));
  return join(mode, QStringLiteral("↓ ") + widest, QStringLiteral("↑ ") + widest);
}

QString toolTip(double rx, double tx, bool bits, const Usage& today) {
  const qint64 total = today.wifiRx + today.wifiTx + today.mobileRx + today.mobileTx;
  return QStringList{QStringLiteral("Download: ") + SpeedFormat::string(rx, bits),
                     QStringLiteral("Upload: ") + SpeedFormat::string(tx, bits),
                     QStringLiteral("Today: ") + ByteFormat::string(total)}
      .join('\n');
}

}  // namespace PanelText
