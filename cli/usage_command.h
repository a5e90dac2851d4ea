#pragma once

#include <QString>

#include "cli/command_line.h"

// The usage store's rows for the request's days (or hours), as text, CSV or JSON. The store at
// `storePath` is opened read-only; a missing or unreadable store is a CommandFailure.
QString usageReport(const UsageRequest& request, const QString& storePath);
