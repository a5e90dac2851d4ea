#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "app/data/speed_test_result.h"
#include "cli/command_line.h"

// Every result of the results database at `path`, newest first; none when the file does not exist yet
// (no test has been saved). A file that cannot be read is a CommandFailure.
QCoro::Task<QList<SpeedTestResult>> storedResults(QString path);

// The results as text, CSV or JSON.
QString historyReport(const QList<SpeedTestResult>& results, OutputFormat format);
