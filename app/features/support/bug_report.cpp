/*
 * Collects version, device, network, settings and log text into one report and turns it into
 * clipboard text or a draft mail. The collecting step asks the host for its facts and log one
 * await after another, then fills the header and the two line lists. The text and mail builders
 * only read those lists, so they can be called repeatedly on the same report. The mail link is
 * kept short by leaving out older log lines, and opening a link is a separate step that tells the
 * user when it fails.
 */
#include "app/features/support/bug_report.h"

#include <QPointer>
#include <QSysInfo>
#include <QWidget>

#include "app/controller_scope.h"
#include "app/core/app_config.h"
#include "app/core/app_log.h"
#include "app/core/meter_channel.h"
#include "app/core/settings_controller.h"
#include "app/core/update_checker.h"
#include "app/elements/app_message.h"
#include "app/features/support/url_opener.h"

namespace {

const std::array<QString, 3> themeModeNames{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};

// A missing key gives "no", the same as a false value, so the line can't tell the two apart.
QString yesNo(const engine::Map& device, std::string_view key) {
  const engine::Value* value = device.find(key);
  return value && value->boolOr(false) ? QStringLiteral("yes") : QStringLiteral("no");
}

QString text(const engine::Map& device, std::string_view key) {
  const engine::Value* value = device.find(key);
  return value ? value->toQString() : QString();
}

// The distribution the App runs on, as the device line names it ("Debian"); "Linux" when unknown.
QString systemName() {
  // On Linux Qt returns the distribution's id, usually in lower case, so "debian" becomes "Debian"
  // by raising the first letter only.
  QString name = QSysInfo::productType();
  if (name.isEmpty() || name == QLatin1String("unknown")) return QStringLiteral("Linux");
  name[0] = name[0].toUpper();
  return name;
}

QString hexColour(const QColor& colour) {
  // QColor::rgb() carries an alpha byte on top; the mask drops it so that six digits remain. The
  // zero padding keeps dark colours at full width: 0x00A0FF gives "#00A0FF", not "#A0FF".
  return QStringLiteral("#%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// `context` is used only to look up the two controllers, before the first suspension, so the
// widget may be destroyed while the report is being gathered.
QCoro::Task<BugReport> BugReport::collect(QWidget* context) {
  co_return co_await collect(read<SettingsController>(context), read<UpdateChecker>(context));
}

QCoro::Task<BugReport> BugReport::collect(const SettingsController& settings, const UpdateChecker& updates) {
  // The references can dangle once this coroutine suspends. These guards are made before the first
  // await, so a controller destroyed meanwhile is noticed.
  QPointer<const SettingsController> settingsAlive(&settings);
  QPointer<const UpdateChecker> updatesAlive(&updates);
  const engine::Map device = co_await MeterChannel::deviceInfo();
  const QString network = co_await MeterChannel::networkType();
  const QString nativeLog = co_await MeterChannel::nativeLogs();
  BugReport report;
  // If either controller is gone the header stays empty, but the report still carries both logs.
  if (settingsAlive && updatesAlive)
    report.header = headerLines(settings, updates, device, network, QDateTime::currentDateTime());
  report.appLines = AppLog::instance().lines();
  report.nativeLines = nativeLinesOf(nativeLog);
  co_return report;
}

QStringList BugReport::headerLines(const SettingsController& settings, const UpdateChecker& updates,
                                   const engine::Map& device, const QString& network, const QDateTime& now) {
  const engine::Value* build = device.find("appBuild");
  // The host's version wins; the update checker's is used only when the host gave none. A build
  // that is absent or not a number prints as "?".
  const QString version = device.find("appVersion") ? text(device, "appVersion") : updates.currentVersion();
  QStringList lines{QStringLiteral("App: Tavelin %1 (build %2)")
                        .arg(version, build && build->isNumber() ? QString::number(build->intOr(0)) : "?")};
  // The "macos" key serves as the sign that the host answered. Without it the device and panel
  // meter lines are left out, while app, network, settings and time still appear.
  const bool hostAnswered = device.find("macos") != nullptr;
  if (hostAnswered)
    lines << QStringLiteral("Device: %1 · %2 %3").arg(text(device, "model"), systemName(), text(device, "macos"));
  lines << QStringLiteral("Network: ") + network;
  if (hostAnswered)
    lines << QStringLiteral("Panel meter: %1 · open at login: %2")
                 .arg(yesNo(device, "meterRunning"), yesNo(device, "launchAtLogin"));
  lines << settingsLine(settings);
  // The clock gives milliseconds; the three quoted zeros are literal text that pads the fraction
  // to six digits, so .123 prints as .123000.
  lines << QStringLiteral("Reported: ") + now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000'"));
  return lines;
}

QString BugReport::settingsLine(const SettingsController& settings) {
  // Enum values index the name arrays here, so the order of each array must match its enum. Adding
  // or moving an enum value without its name prints the wrong word or reads past the end.
  return QStringLiteral("Settings: theme %1 · accent %2 · notification %3 · icon %4 · test %5s · units %6/%7")
      .arg(themeModeNames[size_t(settings.themeMode())], hexColour(settings.seed()),
           QString::fromLatin1(notifStyleNames[size_t(settings.notifStyle())]),
           QString::fromLatin1(iconModeNames[size_t(settings.iconMode())]), QString::number(settings.testSeconds()),
           settings.meterBits() ? QStringLiteral("bits") : QStringLiteral("bytes"),
           settings.testUnit() == TestUnit::mbps ? QStringLiteral("mbps") : QStringLiteral("mbs"));
}

QStringList BugReport::nativeLinesOf(const QString& log) {
  QStringList lines;
  // Trimming only decides whether a line is blank; kept lines retain their indentation. An empty
  // log splits into one empty piece, which is dropped, giving an empty list.
  for (const QString& line : log.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) lines << line;
  return lines;
}

QString BugReport::fullText() const {
  QStringList text{QStringLiteral("## Tavelin bug report")};
  text << header << QString() << QStringLiteral("## App log (%1 lines)").arg(appLines.size()) << appLines << QString()
       << QStringLiteral("## Native log (%1 lines)").arg(nativeLines.size()) << nativeLines;
  return text.join(QLatin1Char('\n'));
}

QString BugReport::_mailBody(int recentLines) const {
  QStringList body{QStringLiteral("What happened?"),
                   {},
                   {},
                   QStringLiteral("Steps to reproduce:"),
                   QStringLiteral("1. "),
                   {},
                   QStringLiteral("What did you expect?"),
                   {},
                   {},
                   QStringLiteral("---")};
  body << header;
  // Takes the newest lines from the end. With 100 lines and a limit of 40 it starts at 60; with 12
  // lines the difference is negative and the clamp starts it at 0. A limit of 0 starts at the end,
  // so the list is empty and its heading is left out too.
  const QStringList recent = appLines.mid(std::max<qsizetype>(0, appLines.size() - recentLines));
  if (!recent.isEmpty()) body << QString() << QStringLiteral("Recent app log:") << recent;
  body << QString() << QStringLiteral("Full log (already copied to your clipboard, paste it below):") << QString();
  return body.join(QLatin1Char('\n'));
}

QUrl BugReport::emailUri() const {
  const QString subject = QStringLiteral("Tavelin bug report");
  // Tries 40, 30, 20 and then 10 recent lines, and returns the first link that fits. The encoded
  // form is measured because escaping makes text grow: a line break alone becomes the three
  // characters %0A.
  for (int recent = kRecentLines; recent > 0; recent -= kRecentStep) {
    QUrl link = mailUri(subject, _mailBody(recent));
    if (link.toString(QUrl::FullyEncoded).size() <= kMaxMailLinkLength) return link;
  }
  return mailUri(subject, _mailBody(0));
}

QUrl BugReport::featureUri() {
  return mailUri(QStringLiteral("Tavelin feature request"),
                 QStringLiteral("What would you like Tavelin to do?\n\n\nWhy is it useful for you?\n\n"));
}

QUrl BugReport::mailUri(const QString& subject, const QString& body) {
  // Escaping keeps an & or # in a log line from ending the body early. All three values go into
  // one arg() call, because chained calls would take escapes such as %20 in an already inserted
  // value for place markers.
  const auto encode = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
  return QUrl(QStringLiteral("mailto:%1?subject=%2&body=%3")
                  .arg(QString::fromLatin1(AppConfig::supportEmail), encode(subject), encode(body)),
              QUrl::StrictMode);
}

// `link` is taken by value so that the coroutine owns it across the await, even when the caller
// passed a temporary and did not wait.
QCoro::Task<bool> BugReport::openExternal(QWidget* context, QUrl link) {
  QPointer<QWidget> alive(context);
  const bool opened = co_await openWithDesktop(link);
  // The guard matters only for the message: if the widget is gone, the result is still returned.
  // The mail message includes the address so the user can write by other means.
  if (!opened && alive) {
    const QString message = link.scheme() == QLatin1String("mailto")
                                ? QStringLiteral("No email app found. Write to ") + AppConfig::supportEmail
                                : QStringLiteral("Couldn’t open the browser");
    showAppMessage(alive, message);
  }
  co_return opened;
}
