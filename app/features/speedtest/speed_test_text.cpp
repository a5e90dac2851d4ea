/*
 * Gives the page's pieces one shared type scale and builds their labels with fonts at the user's
 * text scale.
 */
#include "app/features/speedtest/speed_test_text.h"

#include <QLocale>

#include "app/core/theme/layout.h"

namespace SpeedTestText {

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

QLabel* label(const QString& text, const TextStyle& style, bool muted, QWidget* parent) {
  auto* shown = new QLabel(text, parent);
  shown->setWordWrap(true);
  // Keeps a text with angle brackets from being taken for rich text.
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(font(style, shown->font()));
  shown->setForegroundRole(muted ? QPalette::PlaceholderText : QPalette::WindowText);
  return shown;
}

bool uses24HourClock() {
  // A 12-hour format carries an AM/PM mark, as in "h:mm AP"; "HH:mm" has no a.
  return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(u'a', Qt::CaseInsensitive);
}

QFont font(const TextStyle& style, const QFont& base, double scale) {
  return style.font(base, userTextScale() * scale);
}

}  // namespace SpeedTestText
