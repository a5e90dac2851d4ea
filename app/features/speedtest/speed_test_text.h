#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

#include "app/core/theme/text_style.h"

// What the speed test screen's pieces share: the type scale, and the small bold caps labels that
// head the ring's middle.
namespace SpeedTestText {

inline constexpr double kCapsSpacing = 1.4;

const TextTheme& types();

// A label in `style` that wraps between words, in the palette's text colour or, when `muted`, the
// muted one.
QLabel* label(const QString& text, const TextStyle& style, bool muted = false, QWidget* parent = nullptr);

// Whether the desktop shows times on a 24-hour clock.
bool uses24HourClock();

// `style` at the user's text scale over `base`.
QFont font(const TextStyle& style, const QFont& base, double scale = 1.0);

}  // namespace SpeedTestText
