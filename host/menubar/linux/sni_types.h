#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

// An icon as a StatusNotifierItem host takes it, "(iiay)": its size and its ARGB32 pixels in network
// byte order (alpha, red, green, blue for each pixel), rows from the top.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;

  bool operator==(const SniPixmap&) const = default;
};
using SniPixmaps = QList<SniPixmap>;

// A StatusNotifierItem's tooltip, "(sa(iiay)ss)": an icon by name or as pixmaps, a title and a text.
struct SniToolTip {
  QString iconName;
  SniPixmaps iconPixmap;
  QString title;
  QString text;

  bool operator==(const SniToolTip&) const = default;
};

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

// Makes the types above known to Qt D-Bus; needed before an object with them is exported.
void registerSniTypes();

// `image` in the byte order of SniPixmap, from its non-premultiplied ARGB32 colours.
SniPixmap sniPixmap(const QImage& image);
