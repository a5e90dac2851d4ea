/*
 * Turns the user's accent into the App's palette for one brightness. `build` first brings the
 * accent into a middle range of lightness, then derives the second accent, the upload colour, the
 * fills and the card texts from that adjusted accent, so its statements depend on their order. Hue
 * turns go through `_shiftHue`, and the helpers of contrast.h settle which text goes with which
 * fill. `lerp` blends two finished palettes.
 */
#include "app/core/theme/brand.h"

#include <algorithm>
#include <cmath>

#include "app/core/theme/contrast.h"
#include "app/core/theme/hsl.h"
#include "app/core/theme/theme.h"

namespace {

QColor withAlpha(Qt::GlobalColor color, double alpha) {
  QColor result(color);
  result.setAlphaF(static_cast<float>(alpha));
  return result;
}

double lightnessOf(const QColor& color) { return Hsl::fromColor(color.toRgb()).lightness; }

// The far end of a fill gradient: the fill turned a little and lightened, yet still carrying its text.
QColor gradientEnd(const QColor& fill, const QColor& text, double minRatio) {
  // Turning and lightening change the contrast, so `readableOn` comes last, with the text and
  // ratio of the fill this gradient starts from.
  const QColor turned = Brand::_shiftHue(fill, 14, std::min(lightnessOf(fill) + 0.05, 1.0));
  return readableOn(turned, text, minRatio);
}

}  // namespace

QColor Brand::_shiftHue(const QColor& color, double degrees, double lightness, std::optional<double> saturation) {
  Hsl hsl = Hsl::fromColor(color.toRgb());
  hsl.hue = std::fmod(hsl.hue + degrees, 360.0);
  // fmod keeps the sign of its dividend: hue 10 turned by -30 gives -20, which becomes 340 here.
  if (hsl.hue < 0) hsl.hue += 360.0;
  hsl.lightness = std::clamp(lightness, 0.0, 1.0);
  hsl.saturation = std::clamp(saturation.value_or(hsl.saturation), 0.0, 1.0);
  return hsl.toColor();
}

Brand Brand::build(const QColor& userAccent, Brightness brightness, const QColor& pageBackground) {
  const bool dark = brightness == Brightness::dark;
  const double userLightness = lightnessOf(userAccent);

  Brand b;
  b.accent = _shiftHue(userAccent, 0, std::clamp(userLightness, 0.45, dark ? 0.62 : 0.52));
  // Starts from the user's own lightness, not the clamped one: 0.9 in the light theme gives 0.52
  // for `accent` and 0.66 here.
  b.accentSecond = _shiftHue(b.accent, 18, std::clamp(userLightness + 0.08, 0.5, 0.66));
  b.download = b.accent;
  // The fixed saturation keeps this series vivid even when the accent is dull.
  b.upload = _shiftHue(b.accent, 165, dark ? 0.6 : 0.45, 0.85);
  b.ping = QColor::fromRgba(dark ? 0xFFB8B9C9 : 0xFF5E6075);
  b.glass = withAlpha(Qt::white, dark ? 0.045 : 0.75);
  b.glassBorder = dark ? withAlpha(Qt::white, 0.08) : withAlpha(Qt::black, 0.06);

  const FillPair small = fillFor(b.accent);
  b.fill = small.fill;
  b.onFill = small.text;
  b.fillEnd = gradientEnd(b.fill, b.onFill, 4.5);

  const FillPair big = fillFor(b.accent, 3.0);
  b.bigFill = big.fill;
  b.onBigFill = big.text;
  b.bigFillEnd = gradientEnd(b.bigFill, b.onBigFill, 3.0);

  // Cards in the dark theme lift the page by a veil of white.
  const QColor card = dark ? alphaBlend(withAlpha(Qt::white, 0.08), pageBackground) : pageBackground;
  // Measured against the card, not the bare page: in the dark theme the veil lifts a page channel
  // of 16 to 255 × 0.08 + 16 × 0.92 ≈ 35.
  b.accentText = readableOn(b.accent, card);
  b.downloadText = readableOn(b.accent, card);
  b.uploadText = readableOn(b.upload, card);
  return b;
}

const Brand& Brand::of(const QWidget* element) { return Theme::of(element).brand; }

Brand Brand::lerp(const Brand& a, const Brand& b, double t) {
  const auto mix = [&](QColor Brand::*field) { return lerpColor(a.*field, b.*field, t); };
  Brand r;
  r.accent = mix(&Brand::accent);
  r.accentSecond = mix(&Brand::accentSecond);
  r.download = mix(&Brand::download);
  r.upload = mix(&Brand::upload);
  r.ping = mix(&Brand::ping);
  r.glass = mix(&Brand::glass);
  r.glassBorder = mix(&Brand::glassBorder);
  r.fill = mix(&Brand::fill);
  r.fillEnd = mix(&Brand::fillEnd);
  // Switched rather than blended, because halfway between white and black text lies a mid-grey. A
  // field left out of this method would stay an invalid QColor in the result.
  r.onFill = t < 0.5 ? a.onFill : b.onFill;
  r.bigFill = mix(&Brand::bigFill);
  r.bigFillEnd = mix(&Brand::bigFillEnd);
  r.onBigFill = t < 0.5 ? a.onBigFill : b.onBigFill;
  r.accentText = mix(&Brand::accentText);
  r.downloadText = mix(&Brand::downloadText);
  r.uploadText = mix(&Brand::uploadText);
  return r;
}

QLinearGradient Brand::bigFillGradient(const QRectF& rect) const {
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  gradient.setColorAt(0, bigFill);
  gradient.setColorAt(1, bigFillEnd);
  return gradient;
}
