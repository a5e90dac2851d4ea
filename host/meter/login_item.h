#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Launch at login: the desktop session starts Tavelin when the user logs in. On Linux this is an
// XDG autostart entry, $XDG_CONFIG_HOME/autostart/tavelin.desktop, that runs this executable with
// `openedAtLoginArgument`.
class LoginItem {
 public:
  enum class Status { notRegistered, enabled, requiresApproval };

  // Turns launch at login on or off and answers whether it is on now (`isOn`). A failure is written
  // to the native log as "Login item register failed: …" or "Login item unregister failed: …".
  static bool set(bool on);
  // The registration as the desktop sees it now.
  static Status status();
  // Enabled or waiting for the user's approval: what the tray menu's check mark and the App's
  // "getLaunchAtLogin" show.
  static bool isOn();
  // Where the user approves login items. The autostart folder needs no approval, so this does
  // nothing on Linux.
  static void openSystemSettings();

  // The argument the autostart entry adds, so that the program knows the session started it.
  static constexpr const char* openedAtLoginArgument = "--opened-at-login";
  static bool openedAtLogin(const QStringList& arguments);

  // The autostart entry's full text for `executable`, with its path quoted for the Exec key.
  static QString desktopEntry(const QString& executable);
  static QString autostartPath();

 private:
  // Each answers the failure's description, or nothing on success.
  static std::optional<QString> _register();
  static std::optional<QString> _unregister();
};
