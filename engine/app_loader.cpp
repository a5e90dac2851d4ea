#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace engine::AppLoader {

QString defaultPath() { return QDir(QCoreApplication::applicationDirPath()).filePath("libApp.so"); }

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
