/*
 * Supplies the building blocks of the shareable cards and turns a finished card into an image.
 * Every part takes its colours and fonts from one fixed dark theme at text scale 1, so a card
 * looks the same whatever the user's own settings. The parts paint their text themselves: each
 * measures its natural width and then elides or scales the line to the room the layout gave it.
 * Sizes and painting are computed from the same helpers and must stay in step. ShareCardFrame
 * supplies the background and margins around the content, and ShareCard::render captures the
 * whole.
 */
#include "app/features/share/card_parts.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/product_site.h"
#include "app/core/theme/fonts.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_logo.h"

namespace {

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

const QColor kWhite = Qt::white;

TextStyle display(double size, int weight) {
  TextStyle style;
  style.family = QString::fromLatin1(kDisplayFamily);
  style.size = size;
  style.weight = weight;
  return style;
}

// The unit beside a big value: a quarter of its size, at least 16 px.
TextStyle unitStyle(double valueSize) {
  TextStyle style = ShareCard::theme().textTheme.titleLarge;
  // A 96 px value gets a 24 px unit, while a 48 px value would get 12 and is raised to 16.
  style.size = std::max(16.0, valueSize / 4);
  return style;
}

// The widths a text needs on one line.
double advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Where the baseline of `font` lies in a line `height` tall, the glyphs centred in it.
double baselineIn(const QFont& font, double height) {
  const QFontMetricsF metrics(font);
  return (height - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
}

}  // namespace

// ---- ShareCard

namespace ShareCard {

// Built once from the default accent, not the user's, and shared by every part for the life of the
// program.
const Theme& theme() {
  static const Theme fixed = buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::dark);
  return fixed;
}

QFont font(const TextStyle& style) {
  // The fonts have to be loaded before one is requested; otherwise Qt would measure and draw with
  // a substitute family.
  loadAppFonts();
  return style.font(QFont(), 1.0);
}

// Paints the card and its children into an image `ratio` times its size, so a card 400 wide at
// ratio 3 becomes 1200 pixels wide. A card that has a parent or is already visible is captured as
// it stands. Returns a null image when the size is empty or the memory can't be had.
QImage render(QWidget* card, double ratio) {
  if (card->isWindow() && !card->isVisible()) {
    // A card that is not on screen is laid out off screen first, so that every part has its place.
    card->setAttribute(Qt::WA_DontShowOnScreen);
    // The card stays shown in this off-screen sense, so a second capture skips this step.
    card->show();
  }
  QImage image(QSize(int(std::lround(card->width() * ratio)), int(std::lround(card->height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // From here on the painter works in the card's own units and Qt scales them up to the image's
  // pixels.
  image.setDevicePixelRatio(ratio);
  // A new QImage holds undefined pixels, and the flags below leave out the window background, so
  // whatever the card doesn't paint stays transparent.
  image.fill(Qt::transparent);
  card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace ShareCard

// ---- CardText

CardText::CardText(QString text, QFont font, QColor colour, Qt::Alignment alignment, bool shrink, QWidget* parent)
    : QWidget(parent),
      content(std::move(text)),
      typeface(std::move(font)),
      colour(std::move(colour)),
      alignment(alignment),
      shrink(shrink) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CardText::sizeHint() const {
  // Rounded up with one pixel to spare, so that a text given its preferred width isn't elided
  // through rounding.
  return {int(std::ceil(advance(typeface, content))) + 1, int(std::ceil(QFontMetricsF(typeface).height()))};
}

// A minimum width of 0 lets the layout squeeze the text; painting then shrinks or elides it.
QSize CardText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CardText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(typeface);
  painter.setPen(colour);
  const double natural = advance(typeface, content);
  if (shrink && natural > width()) {
    // A text 300 wide in 200 is drawn at two thirds. It then fills the whole width, so the
    // alignment plays no part here.
    const double scale = width() / natural;
    // Moving the origin to the middle of the height keeps the smaller text centred vertically
    // instead of sliding up.
    painter.translate(0, height() / 2.0);
    painter.scale(scale, scale);
    painter.drawText(QRectF(0, -height() / 2.0, natural + 1, height()), Qt::AlignVCenter | Qt::TextSingleLine, content);
    return;
  }
  const QString shown = QFontMetricsF(typeface).elidedText(content, Qt::ElideRight, width());
  painter.drawText(rect(), int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

// ---- CardStrip

CardStrip::CardStrip(int height, Paint paint, QWidget* parent) : QWidget(parent), painting(std::move(paint)) {
  setFixedHeight(height);
  // The width is whatever the layout gives, with no preference of its own; only the height is
  // fixed.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CardStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Called on every repaint and without a test, so the strip must be given a real function, and
  // anything that function refers to must live as long as the strip.
  painting(painter, size());
}

// ---- ShareCardFrame

ShareCardFrame::ShareCardFrame(QWidget* content, QWidget* parent) : QWidget(parent), body(content) {
  // Fixed, so the content has to fit the card; a longer text doesn't make it grow.
  setFixedSize(ShareCard::kSize);
  applyTheme(this, ShareCard::theme());
  // Cards keep text scale 1 whatever the user's scale, so the theme's scaled default font is undone.
  setFont(ShareCard::font(ShareCard::theme().textTheme.bodyMedium));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding);
  layout->setSpacing(0);
  layout->addWidget(content);
}

void ShareCardFrame::paintEvent(QPaintEvent*) {
  const Brand& brand = ShareCard::theme().brand;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  painter.fillRect(box, QColor::fromRgba(ShareCard::kBackground));
  const double radius = kGlowRadius * std::min(box.width(), box.height());
  // Alignment coordinates run from −1 to 1 across the box.
  auto glow = [&](double ax, double ay, const QColor& colour, double opacity) {
    // An `ax` of −0.6 puts the centre at 20 % of the width, and 1.1 puts it at 105 %, just outside
    // the edge.
    const QPointF centre(box.width() / 2 * (1 + ax), box.height() / 2 * (1 + ay));
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, withAlpha(colour, opacity));
    gradient.setColorAt(1, withAlpha(colour, 0));
    // Beyond the radius the gradient goes on with its last colour, which is fully transparent, so
    // filling the whole box changes nothing there.
    painter.fillRect(box, gradient);
  };
  glow(-0.6, -0.2, brand.download, kDownloadGlow);
  glow(1.1, 1.1, brand.upload, kUploadGlow);
}

// ---- CardHeader

namespace {

// The logo drawn at the resolution of whatever it is painted on: a card is captured at three times
// its size, where the on-screen logo's picture at the screen's ratio would be scaled up and blurred.
class CardLogo : public QWidget {
 public:
  CardLogo() { setFixedSize(CardHeader::kLogo, CardHeader::kLogo); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Taken from the device being painted on, so the picture gets as many pixels as that device
    // can show.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const double side = CardHeader::kLogo;
    QImage picture(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
      // The inner block ends this painter before the picture is drawn below.
      QPainter canvas(&picture);
      canvas.setRenderHint(QPainter::Antialiasing);
      AppLogoPainter().paint(canvas, QSizeF(side, side));
      canvas.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      canvas.setPen(Qt::NoPen);
      canvas.setBrush(Qt::black);
      const double corner = AppLogo::kCornerShare * side;
      canvas.drawRoundedRect(QRectF(0, 0, side, side), corner, corner);
    }
    painter.drawImage(QRectF(0, 0, side, side), picture);
  }
};

}  // namespace

CardHeader::CardHeader(const QStringList& lines, QWidget* parent) : QWidget(parent) {
  const TextTheme& type = ShareCard::theme().textTheme;
  const QColor secondary = QColor::fromRgba(ShareCard::kSecondary);
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The first line is set one step larger than those after it.
    const TextStyle& style = i == 0 ? type.labelMedium : type.labelSmall;
    column->addWidget(new CardText(lines[i], ShareCard::font(style), secondary, Qt::AlignRight));
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new CardLogo);
  row->addSpacing(10);
  row->addWidget(new CardText(QStringLiteral("Tavelin"), ShareCard::font(display(20, QFont::Bold)), kWhite));
  row->addSpacing(12);
  // The lines take all the width that remains, which pushes them to the right edge while the logo
  // and name stay at the left.
  row->addLayout(column, 1);
}

// ---- CardLabel

CardLabel::CardLabel(QString icon, const QString& text, QColor colour, QWidget* parent)
    : QWidget(parent), icon(std::move(icon)), text(text.toUpper()), colour(std::move(colour)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Used for measuring as well as painting, because the extra letter spacing changes the width.
QFont CardLabel::_font() const {
  QFont font = ShareCard::font(ShareCard::theme().textTheme.labelMedium.withWeight(QFont::Bold));
  font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
  return font;
}

QSize CardLabel::sizeHint() const {
  const double height = std::max<double>(kIconSize, QFontMetricsF(_font()).height());
  // The 6 is the gap between icon and text, and paintEvent repeats it; change both together.
  return {int(std::ceil(kIconSize + 6 + advance(_font(), text))), int(std::ceil(height))};
}

void CardLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  AppIcons::paint(painter, QRectF(0, (height() - kIconSize) / 2.0, kIconSize, kIconSize), icon, colour,
                  AppIcon::kDefaultStroke);
  painter.setFont(_font());
  painter.setPen(colour);
  const QRectF room(kIconSize + 6, 0, width() - kIconSize - 6, height());
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(_font()).elidedText(text, Qt::ElideRight, room.width()));
}

// ---- CardBigValue

CardBigValue::CardBigValue(SpeedParts parts, double fontSize, QWidget* parent)
    : QWidget(parent),
      value(std::move(parts)),
      numberFont(ShareCard::font(display(fontSize, QFont::Bold))),
      unitFont(ShareCard::font(unitStyle(fontSize))),
      size(fontSize) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Lets the layout ask for a height that fits the width, since a value that has to shrink also
  // gets lower.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

double CardBigValue::_naturalWidth() const {
  // The width at full size: number, gap and unit. The drawing in paintEvent follows the same sum.
  return advance(numberFont, value.number) + kUnitGap + advance(unitFont, value.unit);
}

// Capped at 1, so a value is reduced to fit but never enlarged to fill.
double CardBigValue::scaleFor(int width) const { return std::min(1.0, width / _naturalWidth()); }

// A value of size 64 that needs 400 but gets 200 is drawn at half scale and asks for a height of
// 32. The height comes from the font size, not from the taller line height.
int CardBigValue::heightForWidth(int width) const { return int(std::ceil(size * scaleFor(width))); }

QSize CardBigValue::sizeHint() const { return {int(std::ceil(_naturalWidth())), int(std::ceil(size))}; }

// Practically no minimum, so the value can be squeezed and doesn't widen the card.
QSize CardBigValue::minimumSizeHint() const { return {0, 1}; }

void CardBigValue::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double scale = scaleFor(width());
  // The same factor as in heightForWidth, so everything below can be drawn in full-size
  // coordinates and still fills the reduced height.
  painter.scale(scale, scale);
  const double baseline = baselineIn(numberFont, size);
  painter.setFont(numberFont);
  painter.setPen(kWhite);
  painter.drawText(QPointF(0, baseline), value.number);
  painter.setFont(unitFont);
  painter.setPen(QColor::fromRgba(ShareCard::kSecondary));
  // The unit stands on the number's baseline, not centred beside it.
  painter.drawText(QPointF(advance(numberFont, value.number) + kUnitGap, baseline), value.unit);
}

// ---- CardStat

namespace {

QFont statLabelFont() { return ShareCard::font(ShareCard::theme().textTheme.labelSmall); }
QFont statNumberFont() { return ShareCard::font(display(CardStat::kNumberSize, QFont::Bold)); }
QFont statUnitFont() { return ShareCard::font(ShareCard::theme().textTheme.labelMedium); }
// The taller of icon and label decides the row, and the other is centred in it.
double statRowHeight() { return std::max<double>(CardStat::kIconSize, QFontMetricsF(statLabelFont()).height()); }
double statNumberHeight() { return std::ceil(CardStat::kNumberSize * 1.25); }

}  // namespace

CardStat::CardStat(QString icon, QString label, SpeedParts parts, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent), icon(std::move(icon)), name(std::move(label)), value(std::move(parts)), colour(colour) {
  // Width is ignored, so neighbouring stats share the room by the layout's rules and not by how
  // long their texts are.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize CardStat::sizeHint() const {
  // Padding, label row, a gap of 4, number line, padding: paintEvent walks down through the same
  // steps.
  const double height = kPadding.top() + statRowHeight() + 4 + statNumberHeight() + kPadding.bottom();
  return {120, int(std::ceil(height))};
}

QSize CardStat::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CardStat::paintEvent(QPaintEvent*) {
  const QColor secondary = QColor::fromRgba(ShareCard::kSecondary);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(kWhite, 0.09), 1));
  painter.setBrush(withAlpha(kWhite, 0.06));
  // Half a pixel inwards, because the 1 px border is centred on its path; it stays whole and sharp
  // within the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

  const double left = kPadding.left();
  const double room = width() - kPadding.left() - kPadding.right();
  const double row = statRowHeight();
  double y = kPadding.top();
  AppIcons::paint(painter, QRectF(left, y + (row - kIconSize) / 2, kIconSize, kIconSize), icon,
                  colour.value_or(secondary), AppIcon::kDefaultStroke);
  const QFont labelFont = statLabelFont();
  painter.setFont(labelFont);
  painter.setPen(secondary);
  const QRectF labelBox(left + kIconSize + 5, y, room - kIconSize - 5, row);
  painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(labelFont).elidedText(name, Qt::ElideRight, labelBox.width()));

  y += row + 4;
  const QFont numberFont = statNumberFont();
  const QFont unitFont = statUnitFont();
  // The space belongs to the unit's text, so the gap is measured and scaled along with it.
  const QString unit = u' ' + value.unit;
  const double natural = advance(numberFont, value.number) + advance(unitFont, unit);
  const double scale = natural > room ? room / natural : 1.0;
  const double height = statNumberHeight();
  // The origin moves to the left end of the number line, halfway down, so scaling keeps the text
  // at the left and centred in height.
  painter.translate(left, y + height / 2);
  painter.scale(scale, scale);
  // Measured from that middle instead of from the top, hence the half height taken off.
  const double baseline = baselineIn(numberFont, height) - height / 2;
  painter.setFont(numberFont);
  painter.setPen(colour.value_or(kWhite));
  painter.drawText(QPointF(0, baseline), value.number);
  painter.setFont(unitFont);
  painter.setPen(secondary);
  painter.drawText(QPointF(advance(numberFont, value.number), baseline), unit);
}

// ---- CardFooter

namespace {

QFont footerFont(bool bold) {
  return ShareCard::font(ShareCard::theme().textTheme.labelLarge.withWeight(bold ? QFont::Bold : QFont::Medium));
}

}  // namespace

CardFooter::CardFooter(QString leading, QWidget* parent) : QWidget(parent), leading(std::move(leading)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The line as it is painted, which paintEvent draws in two pieces because their weights differ.
QString CardFooter::text() const { return leading + kProductHost; }

QSize CardFooter::sizeHint() const {
  const double line = QFontMetricsF(footerFont(true)).height();
  // Each piece is measured in its own weight; measuring the joined text in one font would give
  // another width.
  const double width = advance(footerFont(false), leading) + advance(footerFont(true), kProductHost);
  return {int(std::ceil(width)) + kPadding.left() + kPadding.right(),
          int(std::ceil(line)) + kPadding.top() + kPadding.bottom()};
}

void CardFooter::paintEvent(QPaintEvent*) {
  const Brand& brand = ShareCard::theme().brand;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, brand.fill);
  gradient.setColorAt(1, brand.fillEnd);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  // Limited to half the height, so that on a low footer the ends become half circles.
  const double radius = std::min(kRadius, height() / 2.0);
  painter.drawRoundedRect(QRectF(rect()), radius, radius);

  const QFont plain = footerFont(false);
  const QFont bold = footerFont(true);
  const double natural = advance(plain, leading) + advance(bold, kProductHost);
  const double room = width() - kPadding.left() - kPadding.right();
  const double scale = natural > room ? room / natural : 1.0;
  // With the origin in the centre, the line stays centred at any scale when it starts at minus
  // half its natural width.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(scale, scale);
  // The bold font sets the baseline for both pieces. With an ascent of 15 and a descent of 5 it
  // lies 15 − 10 = 5 below the centre.
  const double baseline = baselineIn(bold, QFontMetricsF(bold).height()) - QFontMetricsF(bold).height() / 2;
  painter.setPen(brand.onFill);
  painter.setFont(plain);
  painter.drawText(QPointF(-natural / 2, baseline), leading);
  painter.setFont(bold);
  painter.drawText(QPointF(-natural / 2 + advance(plain, leading), baseline), kProductHost);
}
