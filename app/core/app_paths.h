#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

// The App's databases folder: the results database and the log file live here.
inline QString databasesDirectory() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("databases");
}
