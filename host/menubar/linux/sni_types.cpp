/*
 * Converts images into the pixel structure that StatusNotifierItem hosts read, and lets Qt D-Bus
 * write and read that structure and the tooltip. The two operators of a pair must go through the
 * fields in the same order, since a D-Bus structure carries no field names and its signature
 * follows from the order alone.
 */
#include "host/menubar/linux/sni_types.h"

#include <QDBusMetaType>
#include <QtEndian>

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.bytes;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
  argument.beginStructure();
  argument << toolTip.iconName << toolTip.iconPixmap << toolTip.title << toolTip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
  argument.beginStructure();
  argument >> toolTip.iconName >> toolTip.iconPixmap >> toolTip.title >> toolTip.text;
  argument.endStructure();
  return argument;
}

void registerSniTypes() {
  qDBusRegisterMetaType<SniPixmap>();
  qDBusRegisterMetaType<SniPixmaps>();
  qDBusRegisterMetaType<SniToolTip>();
}

SniPixmap sniPixmap(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // Four bytes for each pixel, so 22 by 22 gives 1936. The width is widened first so that the
  // product is not computed in int.
  SniPixmap pixmap{argb.width(), argb.height(), QByteArray(qsizetype(argb.width()) * argb.height() * 4, '\0')};
  // QImage keeps each pixel as a native-endian 0xAARRGGBB word; hosts read the bytes big-endian.
  auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    // The pixel 0x80FF0000, a half-transparent red, becomes the bytes 80 FF 00 00 on any machine.
    for (int x = 0; x < argb.width(); ++x, out += 4) qToBigEndian<quint32>(row[x], out);
  }
  return pixmap;
}
