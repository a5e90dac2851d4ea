// Screenshots of the Data Usage page in every state worth looking at: week, month, year and a custom
// range, as chart and as table, with and without hotspot traffic, at three window sizes in both
// themes, and the date-range picker. The page sits where the home shell would put it (beside the
// sidebar or the rail, above the bottom bar) and reads the demo host's made-up history through the
// real channel. Motion is reduced so that every bar is at its final height.
//   usage_shots <outdir>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/error_hooks.h"
#include "app/core/frame_pacing.h"
#include "app/core/meter_channel.h"
#include "app/core/theme/theme.h"
#include "app/features/usage/usage_chart_card.h"
#include "app/features/usage/usage_screen.h"
#include "engine/method_channel.h"
#include "host/demo/demo_usage.h"

namespace {

struct Size {
  QSize window;
  int side;    // the sidebar's or the rail's width
  int bottom;  // the bottom bar's height
  const char* name;
};

const Size kSizes[] = {{{1120, 760}, 236, 0, "wide"}, {{800, 700}, 88, 0, "rail"}, {{420, 760}, 0, 72, "narrow"}};

// The demo history; without hotspot every mobile byte is booked as Wi-Fi instead.
engine::List history(const DemoUsage& usage, bool hotspot, const std::string& from, const std::string& to) {
  engine::List days = usage.range(from, to);
  if (hotspot) return days;
  for (engine::Value& day : days) {
    engine::Map* map = day.asMap();
    if (!map) continue;
    const auto count = [map](const char* key) {
      const engine::Value* value = map->find(key);
      return value ? value->intOr(0) : 0;
    };
    map->set("wifiRx", count("wifiRx") + count("mobileRx"));
    map->set("wifiTx", count("wifiTx") + count("mobileTx"));
    map->set("mobileRx", std::int64_t{0});
    map->set("mobileTx", std::int64_t{0});
  }
  return days;
}

UsageQuery queryFor(UsagePeriod period) {
  const UsageQuery initial = UsageQuery::initial();
  if (period != UsagePeriod::custom) return initial.withPeriod(period);
  const QDate today = QDate::currentDate();
  return initial.withCustom({today.addDays(-40), today.addDays(-3)});
}

bool shoot(const QString& path, Brightness brightness, const Size& size, UsagePeriod period, bool table, bool picker) {
  QWidget window;
  applyTheme(&window, buildTheme(QColor::fromRgba(kDefaultAccent), brightness));
  window.resize(size.window);
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, size.bottom);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(size.side, 0, 0, 0);
  outer->addLayout(row);
  auto* screen = new UsageScreen;
  row->addWidget(screen);
  window.show();
  screen->_setQuery(queryFor(period));
  screen->setView(table ? UsageView::table : UsageView::chart);
  if (!QTest::qWaitFor([&] { return !screen->isLoading(); }, 30000)) return false;
  if (!table && period == UsagePeriod::week) screen->_select(2);
  if (picker) ErrorHooks::spawn(screen->_pickCustom());
  QTest::qWait(picker ? 600 : 150);
  return window.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: usage_shots <outdir>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  FramePacing::setReducedMotion(true);

  const DemoUsage usage(1, QDateTime::currentDateTime());
  bool hotspot = true;
  auto [host, appEnd] = engine::BinaryMessenger::createPair();
  engine::MethodChannel(*host, MeterChannel::channelName)
      .setMethodCallHandler([&](const engine::MethodCall& call, engine::MethodResult result) {
        if (call.method == "getUsage")
          result.success(
              history(usage, hotspot, call.arguments["from"].stringOr(""), call.arguments["to"].stringOr("")));
        else if (call.method == "hasMobileData")
          result.success(hotspot);
        else
          result.notImplemented();
      });

  const std::pair<UsagePeriod, const char*> periods[] = {{UsagePeriod::week, "week"},
                                                         {UsagePeriod::month, "month"},
                                                         {UsagePeriod::year, "year"},
                                                         {UsagePeriod::custom, "custom"}};
  int failed = 0;
  for (const bool withHotspot : {true, false}) {
    hotspot = withHotspot;
    // hasMobileData is asked once per attached host: attach afresh for each kind of history.
    MeterChannel::attach(*appEnd);
    for (const Brightness brightness : {Brightness::light, Brightness::dark})
      for (const Size& size : kSizes)
        for (const auto& [period, periodName] : periods)
          for (const bool table : {false, true}) {
            const QString name = QStringLiteral("%1-%2-%3-%4-%5.png")
                                     .arg(periodName, table ? "table" : "chart", withHotspot ? "hotspot" : "wifi",
                                          size.name, brightness == Brightness::dark ? "dark" : "light");
            if (!shoot(out.filePath(name), brightness, size, period, table, false)) ++failed;
          }
    MeterChannel::detach();
  }
  MeterChannel::attach(*appEnd);
  for (const Brightness brightness : {Brightness::light, Brightness::dark})
    if (!shoot(out.filePath(QStringLiteral("picker-%1.png").arg(brightness == Brightness::dark ? "dark" : "light")),
               brightness, kSizes[0], UsagePeriod::custom, false, true))
      ++failed;
  MeterChannel::detach();
  std::printf("usage_shots: %d failed\n", failed);
  return failed == 0 ? 0 : 1;
}
