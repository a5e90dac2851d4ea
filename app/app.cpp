#include "app/app.h"

#include <QPainter>

CorvaneApp::CorvaneApp(QWidget* parent) : QWidget(parent) {
  setObjectName("CorvaneApp");
  setAutoFillBackground(false);
}

void CorvaneApp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().windowText().color());
  QFont title = font();
  title.setPixelSize(QFontInfo(font()).pixelSize() * 2);
  painter.setFont(title);
  painter.drawText(rect(), Qt::AlignCenter, "Tavelin");
  if (!painted) {
    painted = true;
    emit firstFramePainted();
  }
}
