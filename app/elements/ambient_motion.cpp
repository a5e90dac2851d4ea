#include "app/elements/ambient_motion.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include "app/core/frame_pacing.h"

AmbientMotion::AmbientMotion(QWidget* content, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
  const Qt::ApplicationState state = QGuiApplication::applicationState();
  foreground = state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AmbientMotion::onApplicationState);
  _apply();
}

bool AmbientMotion::isMotionOn() const { return foreground && !FramePacing::reducedMotion(); }

void AmbientMotion::onApplicationState(Qt::ApplicationState state) {
  foreground = state == Qt::ApplicationActive;
  _apply();
}

void AmbientMotion::_apply() { FramePacing::setSubtreeMuted(this, !isMotionOn()); }
