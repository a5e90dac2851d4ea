#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QRectF>
#include <QString>

class QWidget;

// `element`'s rectangle in its window's coordinates (where the host places its share picker), when it
// has been laid out.
std::optional<QRectF> windowRect(const QWidget* element);

// Offers `text` in the host's share picker next to `context`. When the host cannot share, the text goes
// to the clipboard instead and, while `context` still exists, a message says so.
QCoro::Task<> shareOrCopy(QWidget* context, QString text);
