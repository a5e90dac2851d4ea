/*
 * Draws a running speed test on a terminal, driven by the controller's changed signal. On each
 * signal _onChange compares the controller's phase with `shown`, the phase handled last: a change
 * closes the old line, then a measuring phase redraws its live one. Phases other than latency,
 * download and upload draw no line of their own.
 */
#include "cli/speed_test_progress.h"

#include <cmath>

#include "app/core/csv_export.h"

namespace {

// Returns to the first column and erases to the end of the line, so a shorter text leaves nothing
// of a longer one behind.
const QString clearLine = QStringLiteral("\r\x1b[K");

bool measuring(TestPhase phase) {
  return phase == TestPhase::latency || phase == TestPhase::download || phase == TestPhase::upload;
}

QString label(TestPhase phase) {
  switch (phase) {
    case TestPhase::latency:
      return QStringLiteral("Latency");
    case TestPhase::download:
      return QStringLiteral("Download");
    case TestPhase::upload:
      return QStringLiteral("Upload");
    default:
      return {};
  }
}

QString orDashes(const std::optional<double>& value, QString (*format)(double), const char* unit) {
  return value ? format(*value) + unit : QStringLiteral("--");
}

}  // namespace

SpeedTestProgress::SpeedTestProgress(const SpeedTestController& controller, FILE* terminal)
    : controller(controller), terminal(terminal) {
  connect(&controller, &SpeedTestController::changed, this, &SpeedTestProgress::_onChange);
}

void SpeedTestProgress::_onChange() {
  const TestPhase phase = controller.phase();
  // This must run before `shown` is updated. From latency to download, the latency line is
  // replaced by its final figures and a newline, and the download line then starts below it.
  if (phase != shown && measuring(shown)) {
    // The phase that ended shows its final figure; a failed or cancelled one keeps its last line.
    const bool ended = phase == TestPhase::download || phase == TestPhase::upload || phase == TestPhase::done;
    _write((ended ? clearLine + _final(shown) : QString()) + u'\n');
  }
  shown = phase;
  if (measuring(phase)) _write(clearLine + _live());
}

QString SpeedTestProgress::_live() const {
  // Clamped first, so the figure stays within 0 to 100; a progress of 0.456 shows as 46 %.
  const int percent = int(std::lround(std::clamp(controller.progress(), 0.0, 1.0) * 100));
  const QString value = controller.phase() == TestPhase::latency ? orDashes(controller.ping(), csv::ms, " ms")
                                                                 : csv::mbps(controller.live()) + " Mbit/s";
  return label(controller.phase()).leftJustified(10) + value + QStringLiteral("  %1 %").arg(percent, 3);
}

// Takes the phase as an argument because the controller has already moved on to the next one.
QString SpeedTestProgress::_final(TestPhase phase) const {
  switch (phase) {
    case TestPhase::latency:
      return label(phase).leftJustified(10) + orDashes(controller.ping(), csv::ms, " ms") + ", jitter " +
             orDashes(controller.jitter(), csv::ms, " ms");
    case TestPhase::download:
      return label(phase).leftJustified(10) + orDashes(controller.download(), csv::mbps, " Mbit/s");
    default:
      return label(phase).leftJustified(10) + orDashes(controller.upload(), csv::mbps, " Mbit/s");
  }
}

void SpeedTestProgress::_write(const QString& text) {
  std::fputs(text.toUtf8().constData(), terminal);
  // A live line has no newline, so a buffered stream could hold it back without this flush.
  std::fflush(terminal);
}
