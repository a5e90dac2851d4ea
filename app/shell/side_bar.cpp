/*
 * Builds the wide navigation as a single scrolling column: brand row, buttons, free space and the
 * live footer. The base class and the initialiser first create the buttons and footer as children
 * of the sidebar; adding them to the column's layout moves them into the scrolled body. The brand
 * names are labels that work their style out again from the theme on each palette change.
 */
#include "app/shell/side_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/app_logo.h"
#include "app/shell/live_footer.h"

namespace {

// A label drawn in a style of the theme, following theme changes.
class StyledLabel : public QLabel {
 public:
  // Keeps a function instead of a finished style, so that _restyle can ask for the style anew
  // under the current theme.
  StyledLabel(QString text, std::function<TextStyle(const Theme&)> style, QWidget* parent)
      : QLabel(std::move(text), parent), style(std::move(style)) {
    _restyle();
  }

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) _restyle();
    QLabel::changeEvent(event);
  }

 private:
  void _restyle() {
    const Theme& theme = Theme::of(this);
    const TextStyle s = style(theme);
    setFont(s.font(QFont(), userTextScale()));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, s.color.value_or(theme.colorScheme.onSurface));
    // This sends the label another PaletteChange, which runs _restyle again; that pass sets an
    // equal palette, which Qt ignores, so it ends there.
    setPalette(p);
  }
  std::function<TextStyle(const Theme&)> style;
};

}  // namespace

SideBar::SideBar(QWidget* parent) : Navigation(NavButton::Kind::sidebar, parent), liveFooter(new LiveFooter(this)) {
  setFixedWidth(kWidth);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(2);
  column->addWidget(_brandRow());
  column->addSpacing(20);
  for (NavButton* button : buttons) column->addWidget(button);
  // The stretch pushes the footer to the bottom and may shrink to nothing; the fixed 16 after it
  // still parts the footer from the buttons.
  column->addStretch(1);
  column->addSpacing(16);
  column->addWidget(liveFooter);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the body grow to the viewport's height, without which the stretch would have no room to
  // fill; a body taller than the viewport scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(body);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

QWidget* SideBar::_brandRow() {
  // Made without a parent; the column's layout adopts it when the constructor adds it.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(new AppLogo(36, row));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(new StyledLabel(
      QStringLiteral("Tavelin"), [](const Theme& t) { return t.textTheme.titleLarge.withWeight(QFont::ExtraBold); },
      row));
  names->addWidget(new StyledLabel(
      QStringLiteral("Halvorn"), [](const Theme& t) { return t.textTheme.labelSmall.withColor(t.mutedText()); }, row));
  layout->addLayout(names, 1);
  return row;
}

void SideBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Theme& theme = Theme::of(this);
  painter.fillRect(QRectF(width() - 1, 0, 1, height()), theme.colorScheme.outlineVariant);
}
