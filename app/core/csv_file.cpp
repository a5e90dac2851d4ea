/*
 * Asks for a path through choosePath, which starts out as the file dialog and can be replaced,
 * then writes the text there and shows the outcome; a cancelled choice ends without a message.
 */
#include "app/core/csv_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/elements/app_message.h"

namespace {

QString askWithDialog(QWidget* parent, const QString& suggestedPath) {
  return QFileDialog::getSaveFileName(parent, QObject::tr("Export CSV"), suggestedPath,
                                      QObject::tr("CSV files (*.csv);;All files (*)"));
}

QString suggestedPath(const QString& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The home folder steps in when the documents folder is unknown or does not exist.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).filePath(name);
}

}  // namespace

CsvFile::PathChooser CsvFile::choosePath = askWithDialog;

bool CsvFile::save(QWidget* parent, const QString& suggestedName, const QString& text) {
  const QString path = choosePath(parent, suggestedPath(suggestedName));
  if (path.isEmpty()) return false;
  const QString name = QFileInfo(path).fileName();
  // Written to a temporary file and renamed at the end, so a failed write never leaves half a file.
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  // The order matters: open, write, then commit, which puts the file in place. The length is
  // compared in UTF-8 bytes, because text.size() counts UTF-16 units: "é" is one unit but two
  // bytes.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    showAppMessage(parent, QObject::tr("Couldn't save %1: %2").arg(name, file.errorString()));
    return false;
  }
  showAppMessage(parent, QObject::tr("Saved %1").arg(name));
  return true;
}
