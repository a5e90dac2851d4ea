#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "engine/value.h"

class QWidget;
class SettingsController;
class UpdateChecker;

// A plain-text bug report: facts about the App and the machine, the settings, the App's log and the
// host's log. It is copied to the clipboard and drafted into a mail; the App sends nothing itself.
struct BugReport {
  static constexpr int kMaxMailLinkLength = 6000;
  static constexpr int kRecentLines = 40;
  static constexpr int kRecentStep = 10;

  QStringList header;
  QStringList appLines;
  QStringList nativeLines;

  // Gathers a report from the controllers that `context` finds and from the host.
  static QCoro::Task<BugReport> collect(QWidget* context);
  static QCoro::Task<BugReport> collect(const SettingsController& settings, const UpdateChecker& updates);

  // The facts, one per line, from what the host said about itself (`device` is empty when it did not).
  static QStringList headerLines(const SettingsController& settings, const UpdateChecker& updates,
                                 const engine::Map& device, const QString& network, const QDateTime& now);
  // "Settings: theme … · units …".
  static QString settingsLine(const SettingsController& settings);
  // The host's log as lines, without the empty and blank ones.
  static QStringList nativeLinesOf(const QString& log);

  QString fullText() const;
  // A mail to the support address with the report's draft, no longer than 6,000 characters unless even
  // the draft without recent log lines is longer.
  QUrl emailUri() const;
  static QUrl featureUri();
  static QUrl mailUri(const QString& subject, const QString& body);

  // Opens `link` in the mail program or browser. When that fails and `context` still exists, a message
  // says so. Yields whether it opened.
  static QCoro::Task<bool> openExternal(QWidget* context, QUrl link);

 private:
  QString _mailBody(int recentLines) const;
};
