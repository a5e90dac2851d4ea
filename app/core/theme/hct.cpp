/*
 * Finds the sRGB colour for a hue, chroma and tone and wraps it as an Hct. solveToArgb answers
 * greys directly, then tries findResultByJ for the exact colour, and falls back to bisectToLimit,
 * which keeps luminance and hue and gives up chroma. Both searches work in linear RGB and share
 * the matrices built once from the standard viewing conditions. Hct::from measures the solved
 * colour again through fromArgb, so an Hct reports the hue, chroma and tone it really has rather
 * than those asked for.
 */
#include "app/core/theme/hct.h"

#include <array>
#include <cmath>
#include <numbers>

#include "app/core/theme/cam16.h"

namespace hct {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// The same numbers as the Y row of kSrgbToXyz; the two must stay equal, or the solver would aim at
// a different luminance than the matrix gives.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};
constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};

Vec3 multiply(const Vec3& v, const Mat3& m) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Divides the cofactors by the determinant, so the matrix must not be singular.
Mat3 inverse(const Mat3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Mat3 inv{};
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return inv;
}

// Linear RGB (0..100) to the discounted cone responses scaled by F_L / 100, the input of the CAM16
// non-linear compression, folded into one matrix for the standard viewing conditions.
struct SolverMatrices {
  Mat3 scaledDiscountFromLinrgb;
  Mat3 linrgbFromScaledDiscount;
};

// Built on the first call and then shared; a local static is initialised once even when threads
// race for it.
const SolverMatrices& matrices() {
  static const SolverMatrices m = [] {
    const ViewingConditions& vc = ViewingConditions::standard();
    SolverMatrices result{};
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int j = 0; j < 3; ++j) sum += kCam16RgbFromXyz[i][j] * kSrgbToXyz[j][k];
        result.scaledDiscountFromLinrgb[i][k] = vc.fl / 100.0 * vc.rgbD[i] * sum;
      }
    }
    result.linrgbFromScaledDiscount = inverse(result.scaledDiscountFromLinrgb);
    return result;
  }();
  return m;
}

// Compresses the magnitude and restores the sign, so the result stays between -400 and 400.
double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  // Solves adapted = 400 * af / (af + 27.13) for af; an input of 200 gives 27.13. Above 400 the
  // quotient turns negative, and the max keeps pow from returning NaN.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double sanitizeRadians(double angle) { return std::fmod(angle + std::numbers::pi * 8, std::numbers::pi * 2); }

// The CAM16 hue angle in radians, from -pi to pi. Callers compare such angles through
// areInCyclicOrder, which copes with the wrap.
double hueOf(const Vec3& linrgb) {
  const Vec3 scaled = multiply(linrgb, matrices().scaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(scaled[0]);
  const double gA = chromaticAdaptation(scaled[1]);
  const double bA = chromaticAdaptation(scaled[2]);
  const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True when b is met before c while turning upwards from a. Measuring from a handles the wrap: for
// 350, 10 and 20 degrees the distances are 20 and 30, so the order holds.
bool areInCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th of the 12 cube edges cut by the plane of luminance y, or nothing when the edge misses it.
bool nthVertex(double y, int n, Vec3& out) {
  const auto [kR, kG, kB] = kYFromLinrgb;
  // n / 4 selects the channel to solve for (red, green, blue), and the remainder runs the two
  // others through (0, 0), (0, 100), (100, 0) and (100, 100). out is written even when the result
  // is false.
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    out = {(y - coordA * kG - coordB * kB) / kR, coordA, coordB};
    return isBounded(out[0]);
  }
  if (n < 8) {
    out = {coordB, (y - coordB * kR - coordA * kB) / kG, coordA};
    return isBounded(out[1]);
  }
  out = {coordA, coordB, (y - coordA * kR - coordB * kG) / kB};
  return isBounded(out[2]);
}

// The colour of the wanted hue on the edge of the sRGB gamut at luminance y: the most chromatic one.
Vec3 bisectToLimit(double y, double targetHue) {
  Vec3 left{}, right{};
  double leftHue = 0, rightHue = 0;
  bool initialized = false;
  // After the first vertex, left and right coincide and the cyclic test would reject every other
  // vertex. This flag lets the second one in to split the circle.
  bool uncut = true;
  for (int n = 0; n < 12; ++n) {
    Vec3 mid;
    if (!nthVertex(y, n, mid)) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      // Keeps the half of the arc that holds the target hue, so left and right end as the
      // neighbouring vertices around it.
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  // The polygon's edge between the two vertices is straight; bisect along it by hue.
  for (int i = 0; i < 40; ++i) {
    const Vec3 mid = {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
    const double midHue = hueOf(mid);
    if (areInCyclicOrder(leftHue, targetHue, midHue)) {
      // rightHue is not updated because this loop reads only leftHue.
      right = mid;
    } else {
      left = mid;
      leftHue = midHue;
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

// Newton's method on J for the colour of the given hue and chroma whose luminance is y; 0 when it
// leaves the sRGB gamut or does not converge.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  const ViewingConditions& vc = ViewingConditions::standard();
  // Only a starting guess, which the rounds below correct.
  double j = std::sqrt(y) * 11.0;
  const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // Avoids dividing by zero at j = 0; an alpha of 0 stands for a colour without chroma.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                         inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = multiply(scaled, matrices().linrgbFromScaledDiscount);
    // A negative channel lies outside the gamut; returning 0 sends solveToArgb to the bisection.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    // fnj is a divisor in the Newton step below.
    if (fnj <= 0) return 0;
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      // The 0.01 leaves room for numerical error on colours at the edge of the gamut.
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    // 2 × fnj approximates fnj'(j) = fnj × 2 / j, since Y grows with the square of J.
    j -= (fnj - y) * j / (2.0 * fnj);
  }
  return 0;
}

}  // namespace

Argb solveToArgb(double hueDegrees, double chroma, double lstar) {
  // Almost no chroma, or a tone at black or white, leaves only a grey, for which hue has no
  // meaning. It also keeps a luminance near zero out of the Newton search.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  const double hueRadians = sanitizeDegrees(hueDegrees) / 180.0 * std::numbers::pi;
  const double y = yFromLstar(lstar);
  if (const Argb exact = findResultByJ(hueRadians, chroma, y); exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// The tone comes from the colour's L*, not from the CAM16 lightness, which is why contrast can be
// computed from tones alone.
Hct Hct::fromArgb(Argb argb) {
  const Cam16 cam = Cam16::fromArgb(argb);
  Hct result;
  result.hue_ = cam.hue;
  result.chroma_ = cam.chroma;
  result.tone_ = lstarFromArgb(argb);
  result.argb_ = argb;
  return result;
}

Hct Hct::from(double hue, double chroma, double tone) { return fromArgb(solveToArgb(hue, chroma, tone)); }

}  // namespace hct
