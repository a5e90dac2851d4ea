/*
 * Lays a page over the whole root widget, keeps it at the root's size and takes it away again.
 * push() creates, shows, raises and focuses a page; pop() gives the focus back and deletes it.
 */
#include "app/elements/pushed_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/theme/theme.h"

PushedPage::PushedPage(QWidget* root, QWidget* content) : QWidget(root), body(content) {
  setObjectName(QStringLiteral("pushed-page"));
  // Promises Qt that paintEvent covers every pixel, which its fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, kBelowTitleBar, 0, 0);
  layout->addWidget(content);
  // Must be read before push() moves the focus to the page. The QPointer turns null if that widget
  // is destroyed meanwhile.
  previousFocus = QApplication::focusWidget();
  setGeometry(root->rect());
  root->installEventFilter(this);
}

PushedPage* PushedPage::push(QWidget* context, QWidget* content) {
  auto* page = new PushedPage(themedRoot(context), content);
  page->show();
  page->raise();
  page->setFocus(Qt::OtherFocusReason);
  return page;
}

QList<PushedPage*> PushedPage::pages(QWidget* context) {
  QList<PushedPage*> open;
  // A popped page stays a child until its deferred deletion runs, so hidden pages are skipped.
  for (PushedPage* page : themedRoot(context)->findChildren<PushedPage*>(Qt::FindDirectChildrenOnly))
    if (!page->isHidden()) open.append(page);
  return open;
}

void PushedPage::closeAll(QWidget* context) {
  for (PushedPage* page : pages(context)) page->pop();
}

void PushedPage::pop() {
  if (previousFocus) previousFocus->setFocus(Qt::OtherFocusReason);
  hide();
  // Deferred because pop() can run inside the page's own key handler.
  deleteLater();
}

bool PushedPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // Returning false lets the root handle the resize itself.
  return false;
}

void PushedPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    pop();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PushedPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::of(this).pageBackground);
}
