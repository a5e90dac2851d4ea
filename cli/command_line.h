#pragma once

#include <optional>
#include <variant>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>

// What tavelin-cli was asked to do, read from its arguments.
enum class OutputFormat { text, csv, json };

struct HelpRequest {
  QString text;
};

struct SpeedTestRequest {
  bool json = false;
  std::optional<QUrl> server;  // an https base address; Cloudflare's service when absent
  QString caFile;              // an extra certificate authority to trust
  std::optional<int> seconds;  // per direction; the window's setting when absent
  bool save = true;
};

struct UsageRequest {
  QDate from;
  QDate to;
  bool hourly = false;
  OutputFormat format = OutputFormat::text;
};

struct HistoryRequest {
  OutputFormat format = OutputFormat::text;
};

struct MetricsRequest {
  std::optional<QString> textfileFolder;  // write "<folder>/tavelin.prom" rather than print
};

using CliCommand = std::variant<HelpRequest, SpeedTestRequest, UsageRequest, HistoryRequest, MetricsRequest>;

// `arguments` without the program name. Throws UsageError for anything it cannot make sense of.
// `today` ends the default usage range.
CliCommand parseCommandLine(const QStringList& arguments, QDate today);

// The overview that `tavelin-cli --help` prints.
QString generalHelp();
