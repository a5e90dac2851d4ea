#pragma once

#include <optional>

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

#include "app/core/theme/color_scheme.h"

class QWidget;

// The App's named colours, derived from the user's accent for one brightness.
struct Brand {
  QColor accent;        // the main accent
  QColor accentSecond;  // the other end of accent gradients
  QColor download;      // download series, equal to accent
  QColor upload;        // upload series; also Wi‑Fi & Ethernet in usage
  QColor ping;          // latency
  QColor glass;         // fill of glass cards
  QColor glassBorder;   // edge of glass cards
  QColor fill;          // solid accent fill that carries text
  QColor fillEnd;       // other end of the fill gradient
  QColor onFill;        // text on fill
  QColor bigFill;       // large accent areas (the start button)
  QColor bigFillEnd;    // other end of bigFill
  QColor onBigFill;     // text on bigFill
  QColor accentText;    // accent-coloured text and icons on cards
  QColor downloadText;  // download-coloured text on cards
  QColor uploadText;    // upload-coloured text on cards

  // The Brand for `accent` on a theme whose page background is `pageBackground`.
  static Brand build(const QColor& accent, Brightness brightness, const QColor& pageBackground);

  // The Brand of the theme that governs `element` (see Theme::of).
  static const Brand& of(const QWidget* element);

  // Colours blend linearly; onFill and onBigFill switch from a to b at t = 0.5.
  static Brand lerp(const Brand& a, const Brand& b, double t);

  // `color` in HSL with its hue turned by `degrees` (modulo 360), its lightness set to `lightness` and
  // its saturation set to `saturation` or kept, each clamped to 0..1; alpha is kept.
  static QColor _shiftHue(const QColor& color, double degrees, double lightness,
                          std::optional<double> saturation = std::nullopt);

  // bigFill at the top-left corner of `rect` to bigFillEnd at the bottom-right.
  QLinearGradient bigFillGradient(const QRectF& rect) const;

  bool operator==(const Brand&) const = default;
};
