/*
 * Picks the service to measure: the environment's two values go through the checking overload,
 * which returns them as a service or falls back to a default-constructed one.
 */
#include "app/features/speedtest/local_service.h"

#include <QFileInfo>
#include <QHostAddress>

SpeedTestService speedTestService() {
  return speedTestService(qEnvironmentVariable("TAVELIN_SPEEDTEST_URL"), qEnvironmentVariable("TAVELIN_SPEEDTEST_CA"));
}

SpeedTestService speedTestService(const QString& url, const QString& caFile) {
  const QUrl base(url, QUrl::StrictMode);
  // Only a literal address parses; "localhost" gives a null host and is refused.
  const QHostAddress host(base.host());
  const bool local = base.isValid() && base.scheme() == QLatin1String("https") && !host.isNull() && host.isLoopback() &&
                     base.path().isEmpty();
  if (!local || caFile.isEmpty() || !QFileInfo(caFile).isReadable()) return {};
  return {base, caFile};
}
