#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// tavelin-cli run as its own process in a throwaway home, so no file of the machine is touched.
struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

class CliHome {
 public:
  CliHome() {
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
  }

  // Tavelin's data folder in this home, where the usage store and the results database live.
  QString dataPath(const QString& name) const { return dir.filePath("data/Tavelin/" + name); }
  // Tavelin's configuration folder, where the preferences live.
  QString configPath(const QString& name) const { return dir.filePath("config/Tavelin/" + name); }
  // A path of this home outside Tavelin's folders.
  QString path(const QString& name) const { return dir.filePath(name); }

  CliRun run(const QStringList& arguments, int timeoutMs = 60'000) const {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TAVELIN_CLI_PATH), arguments);
    CliRun result;
    if (!process.waitForFinished(timeoutMs)) {
      process.kill();
      process.waitForFinished();
      result.err = "did not finish in time";
      return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
  }

 private:
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};
