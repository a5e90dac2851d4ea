// Draws the application icon from the App's own logo painter, so the icon is never a second drawing
// that drifts from the logo the App shows:
//   tavelin_icon_renderer <folder> <name>
// writes <folder>/<n>x<n>/apps/<name>.png for every size a desktop's icon theme looks for, and
// <folder>/scalable/apps/<name>.svg.
#include <cstdio>
#include <cstring>

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "app/elements/app_logo.h"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
// The SVG's own units; its two blurred layers are embedded as pictures of this many pixels.
constexpr int kSvgSide = 256;

bool writeFile(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray png(int side) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  AppLogo::picture(side, 1).save(&buffer, "PNG");
  return bytes;
}

// Qt's SVG generator writes SVG Tiny, which has no clipping, and ignores a painter's clip. The
// rounded corners are added afterwards as an SVG 1.1 clip path around everything drawn.
QByteArray withRoundedCorners(QByteArray svg) {
  svg.replace(" version=\"1.2\" baseProfile=\"tiny\"", " version=\"1.1\"");
  // After the title and description, which belong to the whole drawing.
  const qsizetype descEnd = svg.indexOf("</desc>");
  const qsizetype start =
      descEnd >= 0 ? descEnd + qsizetype(strlen("</desc>")) : svg.indexOf('>', svg.indexOf("<svg")) + 1;
  const qsizetype close = svg.lastIndexOf("</svg>");
  if (start <= 0 || close < start) return {};
  const double radius = AppLogo::kCornerShare * kSvgSide;
  const QByteArray clip =
      QStringLiteral(
          "\n<clipPath id=\"corners\"><rect width=\"%1\" height=\"%1\" rx=\"%2\" ry=\"%2\"/></clipPath>"
          "\n<g clip-path=\"url(#corners)\">")
          .arg(kSvgSide)
          .arg(radius)
          .toUtf8();
  svg.insert(close, "</g>\n");
  svg.insert(start, clip);
  return svg;
}

QByteArray svg() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize({kSvgSide, kSvgSide});
  generator.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
  generator.setTitle(QStringLiteral("Tavelin"));
  {
    QPainter painter(&generator);
    AppLogoPainter().paint(painter, QSizeF(kSvgSide, kSvgSide));
  }
  return withRoundedCorners(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing into images and the SVG generator needs no platform, and no application object.
  if (argc != 3) {
    std::fputs("usage: tavelin_icon_renderer <folder> <name>\n", stderr);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (const int side : kSizes) {
    const QString path = folder.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(side).arg(name));
    if (!writeFile(path, png(side))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  const QString path = folder.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name));
  const QByteArray drawing = svg();
  if (drawing.isEmpty() || !writeFile(path, drawing)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  return 0;
}
