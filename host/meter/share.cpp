/*
 * Lets the user copy, save or open a text or a picture through a small menu over the App's window.
 * A picture is first written to a folder of its own by writeSharedImage, and its path then goes to
 * share(); an item with an empty path is treated as text throughout. share() returns as soon as
 * the menu is up, and the chosen action runs later. Failures to save or open are shown and logged,
 * while a failed picture write is only logged.
 */
#include "host/meter/share.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "host/meter/native_log.h"

namespace Share {

namespace {

// Without an active window, as when another program has the focus, the first visible main window
// serves; null makes share() return false.
QWidget* shareWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
  return nullptr;
}

// The list is x, y, width and height in the window's coordinates: [10, 20, 30, 40] puts the menu
// at (10, 59), the rectangle's bottom left pixel. Anything else gives one pixel at the window's
// centre.
QRect anchorRect(const QWidget& view, const engine::Value& anchor) {
  const engine::List* numbers = anchor.asList();
  if (numbers && numbers->size() == 4 &&
      std::all_of(numbers->begin(), numbers->end(), [](auto& n) { return n.isNumber(); })) {
    return QRectF((*numbers)[0].numberOr(0), (*numbers)[1].numberOr(0), (*numbers)[2].numberOr(0),
                  (*numbers)[3].numberOr(0))
        .toRect();
  }
  return QRect(view.rect().center(), QSize(1, 1));
}

// A picture is offered both as a file URL and as image data, so that programs taking either can
// paste it; if it can't be decoded, the URL remains. The clipboard takes ownership of `data`.
void copyToClipboard(const ShareItem& item) {
  auto* data = new QMimeData;
  if (!item.filePath.isEmpty()) {
    data->setUrls({QUrl::fromLocalFile(item.filePath)});
    QImage image(item.filePath);
    if (!image.isNull()) data->setImageData(image);
  } else {
    data->setText(item.text);
  }
  QApplication::clipboard()->setMimeData(data);
}

// Tells the user that a choice from the picker failed, and logs it.
void reportFailure(QWidget* window, const QString& what, const QString& reason) {
  NativeLog::shared().add("Share " + what + " failed: " + reason);
  QMessageBox::warning(window, "Tavelin", "Couldn't " + what + ": " + reason);
}

void saveAs(QWidget* window, const ShareItem& item) {
  const bool isFile = !item.filePath.isEmpty();
  const QString suggested = isFile ? QFileInfo(item.filePath).fileName() : "Tavelin.txt";
  const QString filter = isFile ? "PNG image (*.png)" : "Text (*.txt)";
  QString target = QFileDialog::getSaveFileName(window, "Save", QDir::home().filePath(suggested), filter);
  if (target.isEmpty()) return;
  const QString suffix = isFile ? "png" : "txt";
  // "notes" becomes "notes.txt" for text, while "notes.md" keeps its suffix.
  if (QFileInfo(target).suffix().isEmpty()) target += "." + suffix;
  // QSaveFile replaces the target only on commit, so a failed read or write leaves an existing
  // file as it was.
  QSaveFile out(target);
  QByteArray bytes = item.text.toUtf8();
  if (isFile) {
    QFile in(item.filePath);
    if (!in.open(QIODevice::ReadOnly)) return reportFailure(window, "save the image", in.errorString());
    bytes = in.readAll();
  }
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    reportFailure(window, "save the file", out.errorString());
}

void openWithViewer(QWidget* window, const ShareItem& item) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(item.filePath)))
    reportFailure(window, "open the image", "no program opens PNG images");
}

}  // namespace

bool share(const std::vector<ShareItem>& items, const engine::Value& anchor) {
  QWidget* window = shareWindow();
  if (!window || items.empty()) return false;
  auto* picker = new QMenu(window);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->setObjectName("sharePicker");
  picker->setAccessibleName("Share");
  // Only the first item is shared. It is copied into each action because they run after this
  // function has returned.
  const ShareItem item = items.front();
  picker->addAction("Copy", [item] { copyToClipboard(item); });
  picker->addAction("Save…", [window, item] { saveAs(window, item); });
  if (!item.filePath.isEmpty()) picker->addAction("Open", [window, item] { openWithViewer(window, item); });
  const QRect rect = anchorRect(*window, anchor);
  picker->popup(window->mapToGlobal(rect.bottomLeft()));
  return true;
}

// Makes a single file name without extension: "a/b: c." becomes "a-b- c". Dots and blanks are cut
// from both ends, so the name can't be hidden or "..", and "..." or no name gives the default.
QString safeFileName(const std::optional<QString>& name) {
  QString joined;
  for (const QChar c : name.value_or(QString())) {
    const bool separator = c == '/' || c == ':' || c == '\\' || c.category() == QChar::Other_Control;
    joined += separator ? QChar('-') : c;
  }
  qsizetype begin = 0, end = joined.size();
  const auto trimmed = [](QChar c) { return c == '.' || c.isSpace(); };
  while (begin < end && trimmed(joined[begin])) ++begin;
  while (end > begin && trimmed(joined[end - 1])) --end;
  const QString result = joined.mid(begin, end - begin);
  return result.isEmpty() ? QString("Tavelin") : result;
}

QString folder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) return QDir(runtime).filePath("Tavelin/share");
  return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("share");
}

std::optional<QString> writeSharedImage(const QByteArray& png, const std::optional<QString>& name) {
  QDir share(folder());
  // Removes the previous picture too, so a path handed out earlier stops working. If the folder
  // can't be removed, the mkdir below fails on it and the share is given up, not written into the
  // old folder.
  share.removeRecursively();
  QString failure;
  // Made afresh for the owner alone, so the picture is nobody else's to read or replace.
  if (!QDir().mkpath(QFileInfo(share.path()).path()) ||
      !QDir().mkdir(share.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    failure = "cannot create " + share.path();
  } else {
    QSaveFile file(share.filePath(safeFileName(name) + ".png"));
    // The checks run in order and stop at the first failure, whose reason errorString() then
    // gives.
    if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit()) return file.fileName();
    failure = file.errorString();
  }
  NativeLog::shared().add("Share image failed: " + failure);
  return std::nullopt;
}

}  // namespace Share
