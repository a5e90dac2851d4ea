#include "app/features/support/url_opener.h"

#include <chrono>

#include <memory>

#include <qcoro/qcorofuture.h>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Some handlers keep xdg-open waiting while the program they started runs; by then it has taken the link.
constexpr std::chrono::milliseconds kHandedOverAfter{3000};

}  // namespace

QCoro::Task<bool> openWithDesktop(QUrl url) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (tool.isEmpty()) co_return QDesktopServices::openUrl(url);
  auto outcome = std::make_shared<QPromise<bool>>();
  outcome->start();
  QFuture<bool> opened = outcome->future();
  const auto settle = [outcome](bool value) {
    if (outcome->future().isFinished()) return;
    outcome->addResult(value);
    outcome->finish();
  };
  // Owned by the application, so that a handler still running is neither waited for nor killed here.
  auto* process = new QProcess(QCoreApplication::instance());
  QObject::connect(process, &QProcess::finished, process, [process, settle](int code, QProcess::ExitStatus status) {
    settle(status == QProcess::NormalExit && code == 0);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    settle(false);
    process->deleteLater();
  });
  QTimer::singleShot(kHandedOverAfter, process, [settle] { settle(true); });
  process->setStandardOutputFile(QProcess::nullDevice());
  process->start(tool, {url.toString(QUrl::FullyEncoded)});
  co_await opened;
  co_return opened.result();
}
