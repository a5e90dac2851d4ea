/*
 * Reads the start arguments into a request and carries it as one text line: the login argument or
 * nothing, a blank, then the action.
 */
#include "host/app/launch_request.h"

LaunchRequest LaunchRequest::parse(const QStringList& arguments) {
  LaunchRequest request;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == loginArgument)
      request.atLogin = true;
    else if (arguments[i] == actionArgument && i + 1 < arguments.size())
      request.action = arguments[++i];
  }
  return request;
}

QByteArray LaunchRequest::encode() const {
  // A line break inside the action would end the line early, so it becomes a blank.
  return (atLogin ? QByteArray(loginArgument) : QByteArray()) + ' ' + action.toUtf8().replace('\n', ' ') + '\n';
}

LaunchRequest LaunchRequest::decode(const QByteArray& line) {
  // Only the first blank divides, so the action may contain more.
  const qsizetype blank = line.indexOf(' ');
  if (blank < 0) return {};
  return {line.left(blank) == loginArgument, QString::fromUtf8(line.mid(blank + 1).trimmed())};
}
