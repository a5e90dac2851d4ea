/*
 * Turns the demo's command line into a DemoOptions, or into a sentence saying why it can't be
 * used. parse lets Qt split the arguments, then checks the options one by one and returns at the
 * first bad one, so a single problem is reported at a time. Sizes and bounded whole numbers go
 * through helpers that refuse a bad value rather than clamp it. Some checks read what an earlier
 * one stored, so their order matters.
 */
#include "host/demo/demo_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

constexpr int maximumSide = 8192;
constexpr int lastPage = 4;
constexpr int maximumWaitMs = 60000;

// Empty text, letters and numbers too big for int fail in toInt and give nothing, just as an
// out-of-range value does. With limits 0 and 4, "4" gives 4, while "5" and "4.5" give nothing.
std::optional<int> wholeNumber(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

// At most five digits a side, so toInt can't overflow. With a minimum of 380x600, "1120x760" is
// taken, "300x700" is refused for its width alone, and "9000x700" is refused for passing 8192.
std::variant<QSize, QString> sizeFrom(const QString& text, QSize minimum) {
  static const QRegularExpression pattern("^(\\d{1,5})x(\\d{1,5})$");
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return QString("--size wants WIDTHxHEIGHT, such as 1120x760, not \"%1\"").arg(text);
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  if (size.width() < minimum.width() || size.height() < minimum.height())
    return QString("--size %1 is smaller than the window's minimum of %2x%3")
        .arg(text)
        .arg(minimum.width())
        .arg(minimum.height());
  if (size.width() > maximumSide || size.height() > maximumSide)
    return QString("--size %1 is larger than %2 on a side").arg(text).arg(maximumSide);
  return size;
}

}  // namespace

// The page numbers and the default of 12 results are written out in this text, so change them
// together with lastPage and defaultResults.
QString DemoOptions::usage() {
  return "Usage: TavelinDemo [--size WxH] [--theme light|dark] [--page N] [--seed S] [--results N]\n"
         "       TavelinDemo --shot OUT.png [--size WxH] [--theme light|dark] [--page N] [--wait-ms M] [--seed S]\n"
         "                   [--results N]\n"
         "Runs Tavelin's App against a made-up meter in a throwaway home; with --shot, saves a PNG of the\n"
         "window and exits. Pages: 0 Live, 1 Speed Test, 2 Usage, 3 History, 4 Settings. --results N stores N\n"
         "made-up speed-test results (12 unless given).\n"
         "Speed tests: --test-server ok|failing runs them against a local HTTPS stand-in for the service\n"
         "(failing: it answers 503); --run-test starts one once the App has drawn.\n"
         "Data plan: --plan-used F turns on a 10 GB plan with the share F of it used (0.95 = 95 %).\n"
         "--no-panel: the host says the desktop can show no panel item, as on GNOME without the\n"
         "AppIndicator extension.\n";
}

std::variant<DemoOptions, QString> DemoOptions::parse(const QStringList& arguments, QSize minimumSize) {
  QCommandLineParser parser;
  // An option declared with a value name requires a value; run-test and no-panel have none and are
  // plain flags.
  const QCommandLineOption shotOption("shot", "", "file"), sizeOption("size", "", "WxH"),
      themeOption("theme", "", "mode"), pageOption("page", "", "N"), waitOption("wait-ms", "", "ms"),
      seedOption("seed", "", "S"), resultsOption("results", "", "N"), serverOption("test-server", "", "mode"),
      runOption("run-test"), planOption("plan-used", "", "F"), noPanelOption("no-panel");
  parser.addOptions({shotOption, sizeOption, themeOption, pageOption, waitOption, seedOption, resultsOption,
                     serverOption, runOption, planOption, noPanelOption});
  // Unlike process(), parse() neither prints nor exits on an unknown option or a missing value, so
  // the caller gets the reason back.
  if (!parser.parse(arguments)) return parser.errorText();
  if (!parser.positionalArguments().isEmpty())
    return QString("unexpected argument \"%1\"").arg(parser.positionalArguments().first());

  DemoOptions options;
  if (parser.isSet(shotOption)) {
    if (parser.value(shotOption).isEmpty()) return QString("--shot wants the path of the PNG to write");
    options.shot = parser.value(shotOption);
    // Set before --theme is read, so that an explicit "--theme dark" still overrides it.
    options.theme = DemoTheme::light;
  }
  if (parser.isSet(sizeOption)) {
    auto size = sizeFrom(parser.value(sizeOption), minimumSize);
    if (auto* why = std::get_if<QString>(&size)) return *why;
    options.size = std::get<QSize>(size);
  }
  if (parser.isSet(themeOption)) {
    const QString theme = parser.value(themeOption);
    if (theme != "light" && theme != "dark") return QString("--theme is light or dark, not \"%1\"").arg(theme);
    options.theme = theme == "dark" ? DemoTheme::dark : DemoTheme::light;
  }
  if (parser.isSet(pageOption)) {
    // An empty result here can only mean a bad value, as the option is known to be set; without
    // the option, page stays empty, which differs from page 0.
    options.page = wholeNumber(parser.value(pageOption), 0, lastPage);
    if (!options.page) return QString("--page is a page number from 0 to %1").arg(lastPage);
  }
  if (parser.isSet(waitOption)) {
    const auto wait = wholeNumber(parser.value(waitOption), 0, maximumWaitMs);
    if (!wait) return QString("--wait-ms is a number of milliseconds from 0 to %1").arg(maximumWaitMs);
    // Relies on --shot having been handled above; where the user puts it on the command line makes
    // no difference.
    if (!options.shot) return QString("--wait-ms applies to --shot only");
    options.waitMs = *wait;
  }
  if (parser.isSet(seedOption)) {
    bool ok = false;
    // Read as 64 bits, since wholeNumber stops at the range of int.
    options.seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok) return QString("--seed is a whole number");
  }
  if (parser.isSet(resultsOption)) {
    const auto results = wholeNumber(parser.value(resultsOption), 0, maximumResults);
    if (!results) return QString("--results is a number of results from 0 to %1").arg(maximumResults);
    options.results = *results;
  }
  if (parser.isSet(serverOption)) {
    const QString mode = parser.value(serverOption);
    if (mode != "ok" && mode != "failing") return QString("--test-server is ok or failing, not \"%1\"").arg(mode);
    options.testServer = mode == "ok" ? TestServer::ok : TestServer::failing;
  }
  if (parser.isSet(planOption)) {
    bool ok = false;
    const double used = parser.value(planOption).toDouble(&ok);
    // The range is tested in negated form so that NaN, which fails every comparison, is refused
    // too. Shares above 1 are allowed: 1.5 means 15 GB used of the 10 GB plan.
    if (!ok || !(used >= 0 && used <= 10)) return QString("--plan-used is a share of the allowance from 0 to 10");
    options.planUsed = used;
  }
  options.noPanel = parser.isSet(noPanelOption);
  options.runTest = parser.isSet(runOption);
  // Checked after both options are read, so "--run-test --test-server ok" passes in either order.
  if (options.runTest && options.testServer == TestServer::none)
    return QString("--run-test needs --test-server: the demo never tests against the real service");
  return options;
}
