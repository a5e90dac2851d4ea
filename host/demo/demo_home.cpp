/*
 * Creates a temporary folder and points the home and XDG variables into it; if the folder can't be
 * made, the environment is left as it was.
 */
#include "host/demo/demo_home.h"

#include <cstdlib>

#include <QDir>

DemoHome::DemoHome() : folder(QDir::tempPath() + "/tavelin-demo-XXXXXX") {
  if (!folder.isValid()) return;
  const auto point = [this](const char* name, const QString& sub) {
    const QString path = sub.isEmpty() ? folder.path() : folder.filePath(sub);
    QDir().mkpath(path);
    setenv(name, QFile::encodeName(path).constData(), 1);
  };
  point("HOME", "");
  point("XDG_CONFIG_HOME", "config");
  point("XDG_DATA_HOME", "data");
  point("XDG_CACHE_HOME", "cache");
  point("XDG_STATE_HOME", "state");
}
