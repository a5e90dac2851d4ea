// Precompiled for every target that uses Qt Widgets: the Qt Core set and the painting, layout and
// animation headers that the screens and elements share.
#pragma once

#include "core.h"

#include <QApplication>
#include <QBoxLayout>
#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>
