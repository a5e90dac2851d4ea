/*
 * Turns the arguments after the program name into one CliCommand, or throws UsageError.
 * parseCommandLine picks the parser by the first argument and hands it the rest; each command's
 * parser declares its options, lets parseOptions reject what it does not know, answers a help
 * request, and only then checks the values and fills its request struct. Nothing is run or printed
 * here: help comes back as a HelpRequest holding its text. The current date is passed in, so the
 * result depends on the arguments and that date alone.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>

#include "cli/cli_errors.h"

namespace {

// Counts both ends of the range, so the default first day lies 29 days before the last. The help
// text below spells out that 29 and has to change with this number.
constexpr int defaultUsageDays = 30;

// The values that --seconds takes are written out here, in the check in parseSpeedTest and in its
// error message; the three must agree.
const QString speedTestHelp = QStringLiteral(
    "Usage: tavelin-cli speedtest [--json] [--server URL] [--cacert FILE] [--seconds 6|10|15] [--no-save]\n"
    "\n"
    "Runs one speed test (latency, download, upload, latency under load) and saves the result to the\n"
    "history that Tavelin's window shows.\n"
    "\n"
    "  --json            print the result as one JSON object on one line\n"
    "  --server URL      test against a self-hosted service at this https address, which answers\n"
    "                    \"/__down\" and \"/__up\"; latency is measured on the same port\n"
    "  --cacert FILE     also trust the certificate authorities in this PEM file\n"
    "  --seconds N       seconds per direction: 6, 10 or 15 (default: as set in Tavelin, else 10)\n"
    "  --no-save         do not save the result to the history\n"
    "  -h, --help        show this help\n");

const QString usageHelp = QStringLiteral(
    "Usage: tavelin-cli usage [--from DATE] [--to DATE] [--hourly] [--csv|--json]\n"
    "\n"
    "Prints the data usage that Tavelin has metered, one row per day (or per hour), with the bytes\n"
    "received (Rx) and sent (Tx) over Wi\u2011Fi/Ethernet and over mobile data, and their total.\n"
    "Tavelin keeps hourly rows for 8 days.\n"
    "\n"
    "  --from DATE       first day, as YYYY-MM-DD (default: 29 days before --to)\n"
    "  --to DATE         last day, as YYYY-MM-DD (default: today)\n"
    "  --hourly          one row per hour instead of per day\n"
    "  --csv             comma-separated values with a header row\n"
    "  --json            a JSON array of objects\n"
    "  -h, --help        show this help\n");

const QString historyHelp = QStringLiteral(
    "Usage: tavelin-cli history [--csv|--json]\n"
    "\n"
    "Prints every stored speed-test result, newest first.\n"
    "\n"
    "  --csv             comma-separated values with a header row\n"
    "  --json            a JSON array of objects\n"
    "  -h, --help        show this help\n");

const QString metricsHelp = QStringLiteral(
    "Usage: tavelin-cli metrics [--textfile DIR]\n"
    "\n"
    "Prints Tavelin's figures in the Prometheus text format: the bytes received and sent over\n"
    "Wi\u2011Fi/Ethernet and over mobile data (everything the usage store holds), the last speed test, the\n"
    "data plan when one is set, and Tavelin's version.\n"
    "\n"
    "  --textfile DIR    write them to DIR/tavelin.prom instead, whole or not at all, for\n"
    "                    node_exporter's textfile collector (DIR is created when missing)\n"
    "  -h, --help        show this help\n");

// A parser for one command's options; unknown options and stray arguments are usage errors.
void parseOptions(QCommandLineParser& parser, const QString& command, const QStringList& arguments) {
  // Without this mode "-json" would be read as the four short options j, s, o and n; with it, it
  // means the same as "--json".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Help is declared as a plain option, so the parser does not print a text of its own and each
  // command can return the one written above.
  parser.addOption({{"h", "help"}, "help"});
  // parse() reports a failure through its return value, where process() would print and end the
  // program itself. It takes the first entry for the program name and skips it, so one is put in
  // front.
  if (!parser.parse(QStringList{"tavelin-cli"} + arguments)) throw UsageError(command + ": " + parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    throw UsageError(command + ": unexpected argument '" + parser.positionalArguments().first() + "'");
}

// Text is the default when neither option is given. The parser must have declared both "csv" and
// "json".
OutputFormat formatOf(const QCommandLineParser& parser, const QString& command) {
  const bool csv = parser.isSet("csv");
  const bool json = parser.isSet("json");
  if (csv && json) throw UsageError(command + ": choose one of --csv and --json");
  return csv ? OutputFormat::csv : json ? OutputFormat::json : OutputFormat::text;
}

// The pattern is fixed and the day must exist in the calendar: 2023-02-30 is refused like any
// other malformed text. The message starts with "usage:", so this serves that command only.
QDate dateOption(const QCommandLineParser& parser, const QString& name) {
  const QString text = parser.value(name);
  const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) throw UsageError("usage: --" + name + " '" + text + "' is not a date of the form YYYY-MM-DD");
  return date;
}

// Values the user left out stay unset in the request (seconds, server) or empty (caFile), so that
// whoever runs the test can tell them from a choice.
CliCommand parseSpeedTest(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOptions({{"json", "json"},
                     {"server", "server", "URL"},
                     {"cacert", "cacert", "FILE"},
                     {"seconds", "seconds", "N"},
                     {"no-save", "no-save"}});
  parseOptions(parser, "speedtest", arguments);
  // Comes after parsing but before the values are checked: "--help --seconds 7" shows the help,
  // while "--help --bogus" is still an error.
  if (parser.isSet("help")) return HelpRequest{speedTestHelp};
  SpeedTestRequest request;
  request.json = parser.isSet("json");
  request.save = !parser.isSet("no-save");
  if (parser.isSet("seconds")) {
    const QString text = parser.value("seconds");
    // Comparing the text rather than a number also refuses forms such as "06" or "+6", and leaves
    // toInt below nothing that it could fail on.
    if (text != "6" && text != "10" && text != "15")
      throw UsageError("speedtest: --seconds must be 6, 10 or 15, not '" + text + "'");
    request.seconds = text.toInt();
  }
  if (parser.isSet("server")) {
    // Strict mode makes malformed input invalid instead of having QUrl repair it silently.
    QUrl url(parser.value("server"), QUrl::StrictMode);
    // Only a scheme, a host and an optional port make a base address. A lone "/" is let through
    // because it is easily typed or pasted; any longer path, a query or a fragment is refused.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment())
      throw UsageError("speedtest: --server must be an https address such as https://speed.example.org:8443, not '" +
                       parser.value("server") + "'");
    url.setPath(QString());
    request.server = url;
  }
  // The file is not opened here, so a wrong path passes the parser.
  if (parser.isSet("cacert")) request.caFile = parser.value("cacert");
  return request;
}

CliCommand parseUsage(const QStringList& arguments, QDate today) {
  QCommandLineParser parser;
  parser.addOptions(
      {{"from", "from", "DATE"}, {"to", "to", "DATE"}, {"hourly", "hourly"}, {"csv", "csv"}, {"json", "json"}});
  parseOptions(parser, "usage", arguments);
  if (parser.isSet("help")) return HelpRequest{usageHelp};
  UsageRequest request;
  request.format = formatOf(parser, "usage");
  request.hourly = parser.isSet("hourly");
  // The last day has to be settled first, because the default first day is counted back from it.
  request.to = parser.isSet("to") ? dateOption(parser, "to") : today;
  // With --to 2024-03-31 alone, this is addDays(-29), giving 2024-03-02: 30 days with both ends
  // counted.
  request.from = parser.isSet("from") ? dateOption(parser, "from") : request.to.addDays(1 - defaultUsageDays);
  // Equal dates are fine and mean a single day. A --from later than today fails here too when --to
  // is left out.
  if (request.from > request.to) throw UsageError("usage: --from is after --to");
  return request;
}

CliCommand parseHistory(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOptions({{"csv", "csv"}, {"json", "json"}});
  parseOptions(parser, "history", arguments);
  if (parser.isSet("help")) return HelpRequest{historyHelp};
  return HistoryRequest{formatOf(parser, "history")};
}

CliCommand parseMetrics(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption({"textfile", "textfile", "DIR"});
  parseOptions(parser, "metrics", arguments);
  if (parser.isSet("help")) return HelpRequest{metricsHelp};
  MetricsRequest request;
  if (parser.isSet("textfile")) {
    // An option counts as set even when its value is empty, as in --textfile "", so that case
    // needs its own check.
    if (parser.value("textfile").isEmpty()) throw UsageError("metrics: --textfile needs a folder");
    request.textfileFolder = parser.value("textfile");
  }
  return request;
}

}  // namespace

QString generalHelp() {
  return QStringLiteral(
      "Usage: tavelin-cli <command> [options]\n"
      "\n"
      "Tavelin's speed test, data usage and speed-test history from the command line.\n"
      "\n"
      "Commands:\n"
      "  speedtest         run a speed test and save its result to the history\n"
      "  usage             print the metered data usage per day or per hour\n"
      "  history           print every stored speed-test result\n"
      "  metrics           print the usage, the last speed test and the data plan for Prometheus\n"
      "\n"
      "'tavelin-cli <command> --help' describes a command's options.\n"
      "Exit status: 0 on success, 1 when the command failed, 2 on a bad command line.\n");
}

// The command has to come first: with "--json usage", "--json" is taken for an unknown command.
CliCommand parseCommandLine(const QStringList& arguments, QDate today) {
  if (arguments.isEmpty()) throw UsageError("no command given");
  const QString command = arguments.first();
  const QStringList rest = arguments.mid(1);
  // Whatever follows is ignored, so "help usage" prints the general help and not that of the
  // command.
  if (command == QLatin1String("-h") || command == QLatin1String("--help") || command == QLatin1String("help"))
    return HelpRequest{generalHelp()};
  if (command == QLatin1String("speedtest")) return parseSpeedTest(rest);
  if (command == QLatin1String("usage")) return parseUsage(rest, today);
  if (command == QLatin1String("history")) return parseHistory(rest);
  if (command == QLatin1String("metrics")) return parseMetrics(rest);
  throw UsageError("unknown command '" + command + "'");
}
