/*
 * Turns a list of byte amounts into the vertical axis of a bar chart. chartScale starts from the
 * largest positive amount, or from a reduced figure when one bar dwarfs the rest, divides it by
 * the wanted number of lines and has niceByteStep round that up to a step and choose the label
 * unit. The gridlines and their labels are then derived from the step, top and unit stored
 * together in ChartScale.
 */
#include "app/features/usage/chart_scale.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

namespace {

constexpr double KB = 1024;
constexpr double MB = KB * KB;
constexpr double TB = MB * MB;
// A step of 256 or more of one unit is written in the next unit up.
constexpr double nextUnitFrom = 256;
// A largest bar more than this many times the second is clipped.
constexpr double outlierRatio = 2.5;
constexpr double clippedHeadroom = 1.25;
constexpr double tolerance = 1e-9;

double roundedStep(double target, double unit) {
  // The lower bound keeps log10 finite for a target of 0.
  const double r = std::max(target / unit, 1e-6);
  const double p = std::pow(10.0, std::floor(std::log10(r)));
  // Stays 10 when r is above 5 times p: for r = 7, p is 1 and the step becomes 10 units.
  double f = 10;
  for (const double multiplier : {1.0, 2.0, 2.5, 5.0}) {
    if (multiplier * p >= r - tolerance) {
      f = multiplier;
      break;
    }
  }
  return f * p * unit;
}

}  // namespace

std::pair<double, double> niceByteStep(double target) {
  double unit = 1;
  while (target >= nextUnitFrom * unit && unit < TB) unit *= KB;
  double step = roundedStep(target, unit);
  // Rounding up can itself cross the limit: 251 bytes would become 500 B, so the step is worked
  // out again in KB and becomes 0.25 KB.
  if (step >= nextUnitFrom * unit && unit < TB) {
    unit *= KB;
    step = roundedStep(target, unit);
  }
  return {std::max(step, 1.0), unit};
}

ChartScale chartScale(const std::vector<std::int64_t>& values, int lines) {
  std::vector<std::int64_t> positive;
  std::copy_if(values.begin(), values.end(), std::back_inserter(positive), [](std::int64_t v) { return v > 0; });
  std::sort(positive.begin(), positive.end());

  lines = std::max(lines, 1);
  ChartScale scale;
  // With nothing positive the axis still gets a height: 1 MB, in steps of 0.5 MB for three lines.
  double m = positive.empty() ? MB : double(positive.back());
  if (positive.size() >= 4) {
    const double largest = double(positive.back());
    const double second = double(positive[positive.size() - 2]);
    // Two equal largest bars cannot pass this test, so the search below finds the one outlier. For
    // 10, 20, 30 and 100 MB and three lines, m is 37.5 MB, the step 20 MB and the top 40 MB.
    if (largest > outlierRatio * second) {
      scale.clipped = std::size_t(std::find(values.begin(), values.end(), positive.back()) - values.begin());
      m = clippedHeadroom * second;
    }
  }
  std::tie(scale.step, scale.unit) = niceByteStep(m / lines);
  // Without the tolerance, a rounding error in the division could add a whole empty step.
  scale.top = std::ceil(m / scale.step - tolerance) * scale.step;
  return scale;
}

std::vector<double> ChartScale::ticks() const {
  std::vector<double> values;
  // Multiplying avoids the error that repeated adding would build up, and the small slack keeps
  // the top line itself in.
  for (int k = 0; k * step <= top + step / 1000; ++k) values.push_back(k * step);
  return values;
}

QString ChartScale::tickLabel(double value) const {
  if (value <= 0) return QStringLiteral("0");
  // The number has two decimals at this point, so only zeros after the point go: "20.00" becomes
  // "20" and "2.50" becomes "2.5".
  static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
  QString number = QString::number(value / unit, 'f', 2);
  const QRegularExpressionMatch zeros = trailingZeros.match(number);
  if (zeros.hasMatch()) number.remove(zeros.capturedStart(), zeros.capturedLength());
  return number + u' ' + QString::fromLatin1(unitNames[std::size_t(_unitIndex(unit))]);
}

int _unitIndex(double unit) {
  if (!(unit > 1)) return 0;
  const long index = std::lround(std::log(unit) / std::log(KB));
  return int(std::clamp(index, 0L, long(ChartScale::unitNames.size() - 1)));
}
