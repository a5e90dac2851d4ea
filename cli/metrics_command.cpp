/*
 * Renders Tavelin's figures as Prometheus text and either returns it or writes it to a file.
 * metricsReport reads the figures from their sources and passes them to metricsText, which
 * collects metric families from one helper per subject and turns them into a single text. The
 * helpers convert stored units to the base units that Prometheus expects: bytes per second for
 * rates and seconds for times.
 */
#include "cli/metrics_command.h"

#include <QDir>
#include <QSaveFile>

#include "cli/cli_errors.h"
#include "cli/cli_version.h"
#include "cli/prometheus_text.h"

namespace {

using prometheus::Family;
using prometheus::MetricType;

// Mbit/s (10^6 bits per second) as bytes per second.
double bytesPerSecond(double mbps) { return mbps * 1e6 / 8; }
// Takes milliseconds: 12.5 becomes 0.0125.
QString seconds(double ms) { return prometheus::real(ms / 1000); }

// Milliseconds since the epoch as seconds, exactly: the stored time is an integer.
QString epochSeconds(std::int64_t ms) {
  const bool negative = ms < 0;
  // Negating after the cast to unsigned is defined for every input, even the smallest 64-bit
  // value, whose positive counterpart does not fit the signed type.
  const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  // The remainder is padded to three digits, or 1700000000005 ms would read as .5 instead of
  // 1700000000.005. The sign is put in front separately: -1500 ms gives "-1.500".
  return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000) + u'.' +
         QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

// Wi-Fi/Ethernet and mobile data are two samples of the same family, told apart by the "medium"
// label, so a query can sum them or pick one.
std::vector<Family> usageFamilies(const Usage& usage) {
  const QString stored =
      QStringLiteral(" as Tavelin has metered them since its usage was last reset (\"Reset data usage stats\").");
  Family received("tavelin_receive_bytes_total", MetricType::counter, "Bytes received," + stored);
  received.add(prometheus::integer(usage.wifiRx), {{"medium", "wifi_ethernet"}})
      .add(prometheus::integer(usage.mobileRx), {{"medium", "mobile"}});
  Family sent("tavelin_transmit_bytes_total", MetricType::counter, "Bytes sent," + stored);
  sent.add(prometheus::integer(usage.wifiTx), {{"medium", "wifi_ethernet"}})
      .add(prometheus::integer(usage.mobileTx), {{"medium", "mobile"}});
  return {received, sent};
}

// The five families are returned even when no test is stored; they then hold no samples, rather
// than zeros that would look like a measured result.
std::vector<Family> speedTestFamilies(const std::optional<SpeedTestResult>& test) {
  Family download("tavelin_speedtest_download_bytes_per_second", MetricType::gauge,
                  "Download rate of the last speed test.");
  Family upload("tavelin_speedtest_upload_bytes_per_second", MetricType::gauge, "Upload rate of the last speed test.");
  Family latency("tavelin_speedtest_latency_seconds", MetricType::gauge,
                 "Latency of the last speed test: on an idle line, during the download and during the upload.");
  Family jitter("tavelin_speedtest_jitter_seconds", MetricType::gauge, "Jitter of the last speed test's idle latency.");
  Family time("tavelin_speedtest_timestamp_seconds", MetricType::gauge,
              "When the last speed test ran, in seconds since the Unix epoch.");
  if (test) {
    // 100 Mbit/s becomes 12,500,000 bytes per second.
    download.add(prometheus::real(bytesPerSecond(test->download)));
    upload.add(prometheus::real(bytesPerSecond(test->upload)));
    latency.add(seconds(test->ping), {{"load", "idle"}});
    // A latency under load may be missing from a stored result; its sample is then left out while
    // the idle one stays.
    if (test->loadedPingDown) latency.add(seconds(*test->loadedPingDown), {{"load", "download"}});
    if (test->loadedPingUp) latency.add(seconds(*test->loadedPingUp), {{"load", "upload"}});
    jitter.add(seconds(test->jitter));
    time.add(epochSeconds(test->time.toMSecsSinceEpoch()));
  }
  return {download, upload, latency, jitter, time};
}

std::vector<Family> planFamilies(const std::optional<PlanStatus>& plan) {
  Family allowance("tavelin_plan_bytes", MetricType::gauge, "The data plan's allowance per billing cycle.");
  Family used("tavelin_plan_used_ratio", MetricType::gauge,
              "Share of the data plan's allowance used in the current billing cycle (1 is all of it).");
  if (plan) {
    allowance.add(prometheus::integer(plan->plan.bytes));
    // Both counts are converted before dividing, since integer division would cut 50 of 200 down
    // to 0 instead of 0.25. The ratio is not capped: 250 of 200 gives 1.25.
    used.add(prometheus::real(double(plan->used) / double(plan->plan.bytes)));
  }
  return {allowance, used};
}

// Missing parent folders are created too, and a folder that already exists is no error. The write
// steps run in order and stop at the first failure; without a commit, QSaveFile discards what was
// written and leaves an earlier file as it was.
void writeTextfile(const QString& folder, const QString& text) {
  if (!QDir().mkpath(folder)) throw CommandFailure("cannot create the folder " + folder);
  QSaveFile file(QDir(folder).filePath("tavelin.prom"));
  const QByteArray bytes = text.toUtf8();
  // The file appears under its name only on commit, so a reader sees the old text or the new, whole.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw CommandFailure("cannot write " + file.fileName() + ": " + file.errorString());
}

}  // namespace

// Works only on the values passed in and touches no files, so the same figures and version give
// the same families in the same order.
QString metricsText(const TavelinFigures& figures, const QString& version) {
  std::vector<Family> families = usageFamilies(figures.usage);
  // Takes the vector by value because its elements are moved out into the common list.
  const auto append = [&families](std::vector<Family> more) {
    families.insert(families.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  append(speedTestFamilies(figures.lastTest));
  append(planFamilies(figures.plan));
  Family build("tavelin_build_info", MetricType::gauge, "Tavelin's version, as a label; the value is always 1.");
  build.add(prometheus::integer(1), {{"version", version}});
  families.push_back(build);
  return prometheus::exposition(families);
}

QString metricsReport(const MetricsRequest& request, const MetricsSources& sources) {
  const QString text = metricsText(readFigures(sources, QDate::currentDate()), QString::fromLatin1(tavelinVersion));
  if (!request.textfileFolder) return text;
  writeTextfile(*request.textfileFolder, text);
  // The text has gone to the file, so there is nothing left for the caller to print; a failed
  // write has already thrown CommandFailure.
  return {};
}
