#pragma once

#include <QString>

#include "cli/command_line.h"
#include "cli/metrics_sources.h"

// The figures as Prometheus text: the metered bytes as counters, the last speed test, the data plan
// and the build's version.
QString metricsText(const TavelinFigures& figures, const QString& version);

// Reads the figures and returns their text, or with a textfile folder writes it to
// "<folder>/tavelin.prom" (whole or not at all) and returns nothing. Failures are CommandFailures,
// and then the folder is left as it was.
QString metricsReport(const MetricsRequest& request, const MetricsSources& sources);
