/*
 * Makes the program start at login by keeping a desktop entry in the user's autostart folder.
 * Registering writes the file and unregistering deletes it; both return nothing on success and an
 * error text on failure. The status is read from the file each time, so an entry that the desktop
 * has switched off counts as not registered.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "host/meter/login_item.h"

namespace {

// One Exec argument, quoted as desktop entries require: inside double quotes, a backslash escapes
// '"', '`', '$' and '\', and '%' doubles so that it is not read as a field code.
QString quotedArgument(const QString& argument) {
  // For example, a$b% becomes "a\$b%%", with the outer quotes as part of the result.
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    else if (c == '%')
      quoted += '%';
    quoted += c;
  }
  return quoted + '"';
}

// A string value of a desktop entry: its own escapes come on top of the Exec quoting.
QString escapedValue(const QString& value) {
  QString escaped;
  for (const QChar c : value) {
    if (c == '\\')
      escaped += QStringLiteral("\\\\");
    else if (c == '\n')
      escaped += QStringLiteral("\\n");
    else if (c == '\t')
      escaped += QStringLiteral("\\t");
    else if (c == '\r')
      escaped += QStringLiteral("\\r");
    else
      escaped += c;
  }
  return escaped;
}

// Desktops switch an autostart entry off without removing it, with Hidden=true or, on GNOME,
// X-GNOME-Autostart-enabled=false.
bool switchedOff(const QString& entry) {
  bool inMainGroup = false;
  for (const QString& raw : entry.split('\n')) {
    const QString line = raw.trimmed();
    // Every group header sets the flag anew, so keys in other groups, such as those of desktop
    // actions, are ignored.
    if (line.startsWith('[')) inMainGroup = line == QLatin1String("[Desktop Entry]");
    if (!inMainGroup) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if ((key == QLatin1String("Hidden") && value == QLatin1String("true")) ||
        (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
      return true;
  }
  return false;
}

}  // namespace

QString LoginItem::autostartPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/tavelin.desktop");
}

QString LoginItem::desktopEntry(const QString& executable) {
  // The path is quoted first and escaped second, because a reader undoes the two in reverse: a $
  // becomes \$ and then \\$ in the file. Both values go into one arg() call, which substitutes in
  // a single pass, so a "%2" within the path is not taken for the second placeholder.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Tavelin\n"
             "Comment=Live network speed in the system tray\n"
             "Exec=%1 %2\n"
             "Icon=tavelin\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(escapedValue(quotedArgument(executable)), QLatin1String(openedAtLoginArgument));
}

LoginItem::Status LoginItem::status() {
  QFile file(autostartPath());
  // A file that exists but cannot be read also counts as not registered.
  if (!file.open(QIODevice::ReadOnly)) return Status::notRegistered;
  return switchedOff(QString::fromUtf8(file.readAll())) ? Status::notRegistered : Status::enabled;
}

void LoginItem::openSystemSettings() {}

std::optional<QString> LoginItem::_register() {
  const QString path = autostartPath();
  const QString folder = QFileInfo(path).path();
  if (!QDir().mkpath(folder)) return QStringLiteral("cannot create the folder %1").arg(folder);
  // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
  // write leaves an earlier entry intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(desktopEntry(QCoreApplication::applicationFilePath()).toUtf8()) < 0 || !file.commit())
    return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  return std::nullopt;
}

std::optional<QString> LoginItem::_unregister() {
  QFile file(autostartPath());
  // An entry that is already gone counts as success.
  if (!file.exists() || file.remove()) return std::nullopt;
  return QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString());
}
