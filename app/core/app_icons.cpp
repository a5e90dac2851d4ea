#include "app/core/app_icons.h"

#include <memory>

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtMath>

namespace {

QString resourcePath(const QString& name) { return QStringLiteral(":/assets/icons/%1.svg").arg(name); }

// The drawing's text, read once per name; empty for an unknown name.
const QByteArray& svgSource(const QString& name) {
  static QHash<QString, QByteArray> sources;
  auto found = sources.constFind(name);
  if (found != sources.constEnd()) return *found;
  QByteArray text;
  // Names never reach the path unchecked: only plain icon names are looked up.
  static const QRegularExpression plain(QStringLiteral("^[a-z0-9-]+$"));
  if (plain.match(name).hasMatch()) {
    QFile file(resourcePath(name));
    if (file.open(QIODevice::ReadOnly)) text = file.readAll();
  }
  return *sources.insert(name, text);
}

// The drawing with its colour and stroke width filled in. The drawings stroke with "currentColor" at
// a width of 2; both are set on the root element only.
QByteArray styled(const QByteArray& source, const QColor& color, double strokeWidth) {
  QByteArray text = source;
  const QByteArray colour = color.name(QColor::HexRgb).toLatin1();
  text.replace("stroke=\"currentColor\"",
               "stroke=\"" + colour + "\" stroke-opacity=\"" + QByteArray::number(color.alphaF()) + "\"");
  text.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth) + "\"");
  return text;
}

// A parsed drawing for one name, colour and stroke width; animated elements draw the same icon on every
// frame. The cache is dropped whole when it grows past a screenful of distinct looks.
QSvgRenderer* _renderer(const QString& name, const QColor& color, double strokeWidth) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  const QString key =
      name + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(strokeWidth);
  if (auto found = renderers.constFind(key); found != renderers.constEnd()) return found->get();
  const QByteArray& source = svgSource(name);
  if (source.isEmpty()) return nullptr;
  auto renderer = std::make_shared<QSvgRenderer>(styled(source, color, strokeWidth));
  if (!renderer->isValid()) return nullptr;
  if (renderers.size() >= 256) renderers.clear();
  return renderers.insert(key, renderer)->get();
}

}  // namespace

namespace AppIcons {

bool exists(const QString& name) { return !svgSource(name).isEmpty(); }

bool paint(QPainter& painter, const QRectF& target, const QString& name, const QColor& color, double strokeWidth) {
  QSvgRenderer* renderer = _renderer(name, color, strokeWidth);
  if (renderer == nullptr) return false;
  renderer->render(&painter, target);
  return true;
}

QPixmap pixmap(const QString& name, int size, const QColor& color, double strokeWidth, double devicePixelRatio) {
  const int pixels = qCeil(size * devicePixelRatio);
  const QString key = QStringLiteral("tavelin-icon|%1|%2|%3|%4|%5")
                          .arg(name)
                          .arg(color.rgba(), 0, 16)
                          .arg(strokeWidth)
                          .arg(pixels)
                          .arg(devicePixelRatio);
  QPixmap image;
  if (QPixmapCache::find(key, &image)) return image;
  image = QPixmap(pixels, pixels);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, pixels, pixels), name, color, strokeWidth);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  QPixmapCache::insert(key, image);
  return image;
}

}  // namespace AppIcons

AppIcon::AppIcon(const QString& name, int size, QWidget* parent) : QWidget(parent), iconName(name), size(size) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIcon::setName(const QString& value) {
  iconName = value;
  update();
}

void AppIcon::setIconSize(int value) {
  size = value;
  updateGeometry();
  update();
}

void AppIcon::setColor(const QColor& value) {
  iconColor = value;
  update();
}

void AppIcon::setStrokeWidth(double value) {
  stroke = value;
  update();
}

void AppIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = iconColor.isValid() ? iconColor : palette().color(QPalette::WindowText);
  const QRectF box((width() - size) / 2.0, (height() - size) / 2.0, size, size);
  AppIcons::paint(painter, box, iconName, color, stroke);
}
