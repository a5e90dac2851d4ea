/*
 * Finds the App's shared library and starts the App inside this process. A path from defaultPath()
 * or pathFor() goes to run(), which loads the library and calls its entry point, returning nothing
 * on success and the reason as text otherwise.
 */
#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace engine::AppLoader {

namespace {
constexpr const char* kFileName = "libApp.so";
}  // namespace

QString defaultPath() { return pathFor(QCoreApplication::applicationDirPath()); }

QString pathFor(const QString& programFolder) {
  const QDir folder(programFolder);
  const QString beside = folder.filePath(kFileName);
  // A library beside the program wins. The fallback path is not checked here, so a missing file
  // shows up as run()'s load error.
  if (QFileInfo::exists(beside)) return beside;
  return QDir::cleanPath(folder.filePath(QStringLiteral(TAVELIN_APP_DIR_FROM_BIN "/") + kFileName));
}

std::optional<QString> run(const QString& path, AppContext& context) {
  // Never unloaded: the App's widgets and code live until the process ends.
  auto* library = new QLibrary(path);
  if (!library->load()) {
    QString why = library->errorString();
    delete library;
    return why;
  }
  auto entry = reinterpret_cast<AppMain>(library->resolve(appEntrySymbol));
  if (!entry) return QString("%1 has no entry point %2").arg(path, appEntrySymbol);
  if (int status = entry(&context); status != 0)
    return QString("the App's entry point failed with status %1").arg(status);
  return std::nullopt;
}

}  // namespace engine::AppLoader
