#pragma once

#include <QString>
#include <QStringList>

#include "host/meter/login_item.h"

// What a start of the program asks for. Preferences hold every setting; the arguments only say how
// the program was started: `--opened-at-login` from the session's autostart entry, `--action <name>` from
// one of the desktop entry's actions ("RunSpeedTest", "DataUsage").
struct LaunchRequest {
  static constexpr const char* loginArgument = LoginItem::openedAtLoginArgument;
  static constexpr const char* actionArgument = "--action";

  bool atLogin = false;
  QString action;

  // Reads the arguments after the program's name; others are ignored.
  static LaunchRequest parse(const QStringList& arguments);
  // One line for a running instance, and back.
  QByteArray encode() const;
  static LaunchRequest decode(const QByteArray& line);

  bool operator==(const LaunchRequest&) const = default;
};
