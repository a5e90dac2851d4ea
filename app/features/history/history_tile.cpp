/*
 * Draws one stored result as a focusable card and answers its mouse, keyboard and screen reader
 * input. HistoryTile handles input, selection and size, while its child TileBody paints the icons
 * and texts straight from the result. Both ask _fitsOneLine which layout applies, and heightFor
 * measures with the same helpers that the painting uses, so a change to the sizes on one side must
 * be made on the other too. Taps run the callback given to the constructor; menu and delete
 * requests leave as signals for the owner to act on.
 */
#include "app/features/history/history_tile.h"

#include <algorithm>
#include <cmath>

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "app/core/app_icons.h"
#include "app/core/clock_style.h"
#include "app/core/format.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"

namespace {

constexpr int kIcon = 16;
constexpr int kIconGap = 6;
constexpr int kLineGap = 12;
constexpr int kWrapGap = 10;
constexpr int kChipGapX = 16;
constexpr int kChipGapY = 6;

const TextTheme& types() {
  // Built on the first call and then kept, so painting and measuring many tiles doesn't build the
  // text theme again.
  static const TextTheme theme = appTextTheme();
  return theme;
}

TextStyle valueStyle() { return types().titleMedium.withWeight(QFont::Bold); }
TextStyle pingStyle() { return types().titleSmall.withWeight(QFont::DemiBold); }

// The texts and fonts of one tile at the user's text scale.
struct Face {
  QFont label, time, value, ping;
  QString net, when, download, upload, latency;

  Face(const SpeedTestResult& r, TestUnit unit, const QFont& base) {
    const double scale = userTextScale();
    label = types().bodyMedium.font(base, scale);
    time = types().bodySmall.font(base, scale);
    value = valueStyle().font(base, scale);
    ping = pingStyle().font(base, scale);
    net = networkLabel(r.net);
    when = formatWhen(r.time, systemUses24HourClock(), true);
    download = formatTestSpeed(unit, r.download).toString();
    upload = formatTestSpeed(unit, r.upload).toString();
    latency = formatMs(r.ping) + QStringLiteral(" ms");
  }
};

double lineOf(const QFont& font, double icon) { return std::max(icon, std::ceil(QFontMetricsF(font).height())); }
double advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
double chipWidth(const QFont& font, const QString& text) { return kIcon + kIconGap + advance(font, text); }

// The three measurement chips of the wrapped layout, flowed into `width`: their places and the height.
struct Flow {
  QList<QRectF> places;
  double height = 0;
};

Flow flow(const QList<double>& widths, double lineHeight, double width) {
  Flow f;
  double x = 0, y = 0;
  for (double w : widths) {
    // A chip that would pass the right edge starts a new row, except when it is first in its row,
    // so an over-wide chip leaves no empty row above it. Widths 90, 90 and 70 in 200 with a line
    // of 20: the second runs from 106 to 196, the third would run from 212 to 282 and goes to x 0,
    // y 26, and the height is 46.
    if (x > 0 && x + w > width) {
      x = 0;
      y += lineHeight + kChipGapY;
    }
    // A chip wider than the row gets a box of the full width, and iconText then shrinks its
    // content to fit.
    f.places.append(QRectF(x, y, std::min(w, width), lineHeight));
    x += w + kChipGapX;
  }
  f.height = y + lineHeight;
  return f;
}

struct WrappedLayout {
  bool headOnOneLine = true;
  double headHeight = 0;
  Flow chips;
  double height = 0;
};

WrappedLayout wrapped(const Face& face, double width) {
  WrappedLayout l;
  const double line = lineOf(face.label, kIcon);
  // Network and time share a line only if both fit whole with 16 between them: 100 and 120 need
  // 236. Otherwise the head takes two equal lines with 6 between them, so a line of 20 gives 46.
  l.headOnOneLine = chipWidth(face.label, face.net) + kChipGapX + advance(face.time, face.when) <= width;
  l.headHeight = l.headOnOneLine ? line : 2 * line + kChipGapY;
  l.chips = flow(
      {chipWidth(face.value, face.download), chipWidth(face.value, face.upload), chipWidth(face.ping, face.latency)},
      lineOf(face.value, kIcon), width);
  l.height = l.headHeight + kWrapGap + l.chips.height;
  return l;
}

// The one-line layout's height depends only on the type, so a list of such tiles needs no texts.
double oneLineHeight(const QFont& base) {
  const double scale = userTextScale();
  // The 18 is the least height paintEvent also uses for the second line; the two must stay equal,
  // or the tile's height no longer matches what is drawn.
  return lineOf(types().bodyMedium.font(base, scale), kIcon) + kLineGap + lineOf(valueStyle().font(base, scale), 18);
}

// Draws an icon and a text from `x`, the text scaled down to fit `room` when `shrink`, else elided.
void iconText(QPainter& painter, QRectF box, const QString& icon, const QColor& iconColour, const QFont& font,
              const QColor& colour, const QString& text, bool shrink, bool alignRight = false) {
  const double natural = kIcon + kIconGap + advance(font, text);
  // Content that fits stays at 1; content 120 wide in a box of 90 is drawn at 0.75.
  const double scale = shrink && natural > box.width() ? box.width() / natural : 1.0;
  painter.save();
  double x = alignRight ? box.right() - std::min(natural, box.width()) : box.left();
  // The origin moves to the box's vertical middle before scaling, so shrunk content stays centred
  // on its line. What follows is placed around y 0 in unscaled sizes.
  painter.translate(x, box.center().y());
  painter.scale(scale, scale);
  AppIcons::paint(painter, QRectF(0, -kIcon / 2.0, kIcon, kIcon), icon, iconColour, AppIcon::kDefaultStroke);
  painter.setFont(font);
  painter.setPen(colour);
  const double textRoom = shrink ? natural : box.width() - kIcon - kIconGap;
  const QString shown = shrink ? text : QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRoom);
  const QFontMetricsF metrics(font);
  painter.drawText(QRectF(kIcon + kIconGap, -metrics.height() / 2, textRoom + 1, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}

// The tile's content, drawn directly: a tile is built for every result on screen, so it holds no
// child widgets of its own.
class TileBody : public QWidget {
  Q_OBJECT

 public:
  TileBody(const SpeedTestResult& result, TestUnit unit) : result(result), unit(unit) {
    // Mouse events pass through to the tile, which handles the menu and which its row in the list
    // watches for swipes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::of(this);
    const Face face(result, unit, font());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const QColor muted = theme.mutedText();
    const QColor text = theme.colorScheme.onSurface;
    const QString net = networkIcon(result.net);
    if (HistoryTile::_fitsOneLine(w, userTextScale(), unit)) {
      const double line = lineOf(face.label, kIcon);
      // The time takes its own width but at most half the line, so a long one can't push the
      // network out; whichever is too long is elided.
      const double whenWidth = std::min(w / 2, advance(face.time, face.when) + 1);
      iconText(painter, QRectF(0, 0, w - whenWidth - 12, line), net, muted, face.label, muted, face.net, false);
      painter.setFont(face.time);
      painter.setPen(muted);
      painter.drawText(QRectF(w - whenWidth, 0, whenWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                       QFontMetricsF(face.time).elidedText(face.when, Qt::ElideRight, whenWidth));
      const double y = line + kLineGap;
      const QRectF second(0, y, w, lineOf(face.value, 18));
      // The columns split the width 4 : 4 : 3, the shares _fitsOneLine tests. At 330 wide a part
      // is 30: download spans 0 to 112, upload 120 to 232, and ping 240 to 330, aligned right.
      const double part = w / 11;
      iconText(painter, QRectF(0, y, 4 * part - 8, second.height()), QStringLiteral("arrow-down"), theme.brand.download,
               face.value, text, face.download, true);
      iconText(painter, QRectF(4 * part, y, 4 * part - 8, second.height()), QStringLiteral("arrow-up"),
               theme.brand.upload, face.value, text, face.upload, true);
      iconText(painter, QRectF(8 * part, y, 3 * part, second.height()), QStringLiteral("stopwatch"), theme.brand.ping,
               face.ping, text, face.latency, true, true);
      return;
    }
    const WrappedLayout l = wrapped(face, w);
    const double line = lineOf(face.label, kIcon);
    // The network may be given the full width: on a shared line wrapped() has checked that it
    // doesn't meet the time, and on two lines it has its own.
    iconText(painter, QRectF(0, 0, w, line), net, muted, face.label, muted, face.net, false);
    painter.setFont(face.time);
    painter.setPen(muted);
    const QRectF timeBox = l.headOnOneLine ? QRectF(0, 0, w, line) : QRectF(0, line + kChipGapY, w, line);
    painter.drawText(timeBox, (l.headOnOneLine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                     QFontMetricsF(face.time).elidedText(face.when, Qt::ElideRight, w));
    const double top = l.headHeight + kWrapGap;
    const QStringList icons{QStringLiteral("arrow-down"), QStringLiteral("arrow-up"), QStringLiteral("stopwatch")};
    const QList<QColor> colours{theme.brand.download, theme.brand.upload, theme.brand.ping};
    const QStringList texts{face.download, face.upload, face.latency};
    // Index i must mean the same chip in these lists and in the order wrapped() passes to flow:
    // download, upload, ping.
    for (int i = 0; i < 3; ++i) {
      iconText(painter, l.chips.places[i].translated(0, top), icons[i], colours[i], i < 2 ? face.value : face.ping,
               text, texts[i], true);
    }
  }

 private:
  SpeedTestResult result;
  TestUnit unit;
};

// Screen readers meet a tile as a button that can be pressed or asked for its menu, and its drawn
// content not at all: the tile's name says everything it shows.
class TileAccessible : public QAccessibleWidget {
 public:
  explicit TileAccessible(HistoryTile* tile) : QAccessibleWidget(tile, QAccessible::Button), tile(tile) {}
  QAccessible::State state() const override {
    QAccessible::State result = QAccessibleWidget::state();
    result.selectable = true;
    result.selected = tile->isSelected();
    return result;
  }
  QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      // A Space key sent to the tile takes the path of a real key press, so both run the same
      // branch of keyPressEvent.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
      QCoreApplication::sendEvent(tile, &press);
    } else if (action == showMenuAction()) {
      emit tile->menuRequested(tile->mapToGlobal(tile->rect().center()));
    }
  }

 private:
  HistoryTile* tile;
};

// Gives the tile's body no role and an invisible state, so that it isn't met as a second element
// beside the tile's own name.
class HiddenAccessible : public QAccessibleWidget {
 public:
  explicit HiddenAccessible(QWidget* body) : QAccessibleWidget(body, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State result = QAccessibleWidget::state();
    result.invisible = true;
    return result;
  }
};

// Qt asks this factory by class name, and null leaves other widgets to their usual interfaces.
// TileBody can be recognised because Q_OBJECT gives it a class name of its own.
QAccessibleInterface* tileAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(HistoryTile::staticMetaObject.className()))
    return new TileAccessible(static_cast<HistoryTile*>(object));
  if (className == QLatin1String("TileBody")) return new HiddenAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

// The last answer of _fitsOneLine. One entry is enough while the tiles of a list ask with the same
// width, scale and unit. The initial scale of 0 can't match, since scales up to 1 return before
// the lookup. The entry is shared by all tiles without a lock, so calls must stay on one thread.
struct FitMemo {
  double width = -1;
  double scale = 0;
  TestUnit unit = TestUnit::mbps;
  bool answer = true;
};
FitMemo memo;
int misses = 0;

}  // namespace

// The base class is initialised before the members, so TileBody is given `result` before it is
// moved into `item`. The body holds its own copy of the result and unit, so showing others takes a
// new tile.
HistoryTile::HistoryTile(SpeedTestResult result, TestUnit unit, std::function<void()> onTap, bool selected,
                         QWidget* parent)
    : GlassCard(new TileBody(result, unit), kPadding, kRadius, parent),
      item(std::move(result)),
      unit(unit),
      tap(std::move(onTap)),
      selected(selected) {
  // A static initialiser runs once, so the factory is installed a single time however many tiles
  // are made.
  static const bool factoryInstalled = (QAccessible::installFactory(tileAccessible), true);
  Q_UNUSED(factoryInstalled);
  setFocusPolicy(Qt::StrongFocus);
  setOnTap(tap);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const Face face(item, unit, font());
  // Passing the texts to one arg call fills the places in a single pass, so a "%1" inside a text
  // isn't taken for a place.
  setAccessibleName(
      tr("%1, %2. Download %3, upload %4, ping %5").arg(face.net, face.when, face.download, face.upload, face.latency));
  setAccessibleDescription(tr("Press Delete to delete, the menu key for more"));
  if (selected) setSelected(true);
}

void HistoryTile::setSelected(bool value) {
  selected = value;
  std::optional<QColor> edge;
  if (selected) {
    QColor accent = Theme::of(this).brand.accent;
    accent.setAlphaF(float(kSelectedOpacity));
    edge = accent;
  }
  setBorderColor(edge);
  // The event names the state bits that changed, not their new values, so this is true on
  // deselecting too. The new value is read through TileAccessible::state, which is why the field
  // is set first.
  QAccessible::State changed;
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

bool HistoryTile::isOneLine() const {
  return _fitsOneLine(width() - kPadding.left() - kPadding.right(), userTextScale(), unit);
}

// Static, so a list can size tiles it hasn't built; the fonts start from the application's
// default. Rounding up keeps the last fraction of a pixel: a body of 54.2 becomes 55, and 87 with
// 16 above and below.
int HistoryTile::heightFor(const SpeedTestResult& result, TestUnit unit, int width) {
  const double inner = width - kPadding.left() - kPadding.right();
  const double body = _fitsOneLine(inner, userTextScale(), unit) ? oneLineHeight(QFont())
                                                                 : wrapped(Face(result, unit, QFont()), inner).height;
  return int(std::ceil(body)) + kPadding.top() + kPadding.bottom();
}

QSize HistoryTile::sizeHint() const { return {320, heightFor(item, unit, std::max(width(), 320))}; }

bool HistoryTile::_fitsOneLine(double width, double textScale, TestUnit unit) {
  // Up to this scale neither the memo nor the miss count is touched.
  if (textScale <= 1) return true;
  if (memo.width == width && memo.scale == textScale && memo.unit == unit) return memo.answer;
  ++misses;
  const QFont speed = valueStyle().font(QFont(), textScale);
  const QFont ping = pingStyle().font(QFont(), textScale);
  // Sample texts are measured instead of a result's own, so one answer serves a whole list; a
  // longer value is shrunk by iconText. At 330 wide the speed may take 120 - 28 = 92 and the ping
  // 90 - 20 = 70.
  const bool fits = advance(speed, formatTestSpeed(unit, 88.8).toString()) <= width * 4 / 11 - 28 &&
                    advance(ping, QStringLiteral("88 ms")) <= width * 3 / 11 - 20;
  memo = {width, textScale, unit, fits};
  return fits;
}

int HistoryTile::_fitsOneLineMisses() { return misses; }

void HistoryTile::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center());
  emit menuRequested(at);
  event->accept();
}

// A handled key returns before the base class sees it; others, F10 without Shift included, go on
// to GlassCard. `tap` is tested because calling an empty std::function throws. Delete merely asks:
// the tile stays until its owner removes it.
void HistoryTile::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Menu:
      emit menuRequested(mapToGlobal(rect().center()));
      return;
    case Qt::Key_F10:
      if (shift) {
        emit menuRequested(mapToGlobal(rect().center()));
        return;
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl) {
        emit menuRequested(mapToGlobal(rect().center()));
        return;
      }
      if (tap) tap();
      return;
    case Qt::Key_Space:
      if (tap) tap();
      return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      emit deleteRequested();
      return;
    default:
      break;
  }
  GlassCard::keyPressEvent(event);
}

// The ring in paintEvent depends on focus, so gaining and losing it both need a repaint.
void HistoryTile::focusInEvent(QFocusEvent* event) {
  GlassCard::focusInEvent(event);
  update();
}

void HistoryTile::focusOutEvent(QFocusEvent* event) {
  GlassCard::focusOutEvent(event);
  update();
}

void HistoryTile::paintEvent(QPaintEvent* event) {
  GlassCard::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::of(this).colorScheme.onSurface, 2.5));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the 2.5 pen, so the whole stroke falls inside the widget instead of being
  // clipped at its edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), kRadius, kRadius);
}

#include "history_tile.moc"
