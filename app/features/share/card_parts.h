#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/core/format.h"
#include "app/core/theme/text_style.h"

class QPainter;
struct Theme;

// The share cards' common parts. A card is 360 × 450 logical pixels, captured at pixel ratio 3, and
// always drawn in one fixed theme (the default accent, dark) at text scale 1, whatever the user chose,
// so a card looks the same on every machine.
namespace ShareCard {

inline constexpr QSize kSize{360, 450};
inline constexpr double kPixelRatio = 3;
inline constexpr QRgb kBackground = 0xFF0B0A0C;
inline constexpr QRgb kSecondary = 0xFFB4AEB0;  // secondary text; values are white

// The cards' theme.
const Theme& theme();
// A font of the cards' type scale at text scale 1.
QFont font(const TextStyle& style);
// `card` drawn at `ratio` (its size × ratio pixels); a null image when that fails.
QImage render(QWidget* card, double ratio = kPixelRatio);

}  // namespace ShareCard

// One line of card text in a fixed font and colour, cut with an ellipsis or, when `shrink`, scaled
// down to fit its width.
class CardText : public QWidget {
  Q_OBJECT

 public:
  CardText(QString text, QFont font, QColor colour, Qt::Alignment alignment = Qt::AlignLeft, bool shrink = false,
           QWidget* parent = nullptr);

  QString text() const { return content; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString content;
  QFont typeface;
  QColor colour;
  Qt::Alignment alignment;
  bool shrink;
};

// A strip of a fixed height that one painter fills.
class CardStrip : public QWidget {
  Q_OBJECT

 public:
  using Paint = std::function<void(QPainter& painter, QSizeF size)>;

  CardStrip(int height, Paint paint, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Paint painting;
};

// The card's box: the near-black fill with a soft glow of the download colour from the top left and of
// the upload colour from the bottom right, the content inside padding 22, 20, 22, 18, and everything
// clipped to the box. It carries the cards' fixed theme.
class ShareCardFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr QMargins kPadding{22, 20, 22, 18};
  static constexpr double kDownloadGlow = 0.30;
  static constexpr double kUploadGlow = 0.16;
  static constexpr double kGlowRadius = 0.9;  // × the box's shorter side

  // Takes `content` over.
  explicit ShareCardFrame(QWidget* content, QWidget* parent = nullptr);

  QWidget* content() const { return body; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* body;
};

// The logo at 30 px, "Tavelin" in white, and at the right a column of `lines` in the secondary colour,
// the first in the medium label size, the others smaller.
class CardHeader : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLogo = 30;

  explicit CardHeader(const QStringList& lines, QWidget* parent = nullptr);
};

// A 16 px icon and the text in upper case, bold, letter spacing 1.6, both in `colour`.
class CardLabel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 16;
  static constexpr double kLetterSpacing = 1.6;

  CardLabel(QString icon, const QString& text, QColor colour, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font() const;
  QString icon;
  QString text;
  QColor colour;
};

// A big number in white, 10 px, and its unit in the secondary colour, on one baseline, left-aligned and
// scaled down as a whole to fit the width.
class CardBigValue : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kUnitGap = 10;

  CardBigValue(SpeedParts parts, double fontSize, QWidget* parent = nullptr);

  const SpeedParts& parts() const { return value; }
  // The scale the value is drawn at in `width`.
  double scaleFor(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _naturalWidth() const;
  SpeedParts value;
  QFont numberFont;
  QFont unitFont;
  double size;
};

// One statistic on a faint tile (white at 6 %, edged with white at 9 %, radius 16): the icon and label
// above the number and its unit. The colour, when given, tints the icon and the number.
class CardStat : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kRadius = 16;
  static constexpr QMargins kPadding{10, 9, 10, 9};
  static constexpr int kIconSize = 13;
  static constexpr int kNumberSize = 20;

  CardStat(QString icon, QString label, SpeedParts parts, std::optional<QColor> colour = std::nullopt,
           QWidget* parent = nullptr);

  QString label() const { return name; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon;
  QString name;
  SpeedParts value;
  std::optional<QColor> colour;
};

// A fully rounded pill on the brand's fill gradient holding `leading` and the product's host name in
// bold, on one line scaled down to fit.
class CardFooter : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kRadius = 30;
  static constexpr QMargins kPadding{16, 11, 16, 11};

  explicit CardFooter(QString leading, QWidget* parent = nullptr);

  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString leading;
};
