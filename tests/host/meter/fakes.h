#pragma once

#include <optional>
#include <vector>

#include "host/meter/meter_menu_bar.h"
#include "host/meter/path_monitor.h"
#include "host/meter/serial_queue.h"

// The menu-bar item as the meter sees it, recording what it was told.
class RecordingMenuBar : public MeterMenuBar {
 public:
  bool visible = false;
  bool panel = true;  // what `canShowItem` answers
  std::vector<std::pair<double, double>> updates;
  bool unitBits = false;
  QString iconMode = "total", menuBarStyle = "oneLine";
  std::optional<quint32> accent;
  std::vector<Usage> todays;                     // each `showToday`
  std::vector<std::optional<PlanStatus>> plans;  // each `showPlan`
  // The three callbacks are only stored here, never called, so a test fires them itself. Each
  // stays empty until its setter has run.
  std::function<void()> todayRefresh;
  std::function<void(const QString&, const engine::Value&)> onChange;
  std::function<void()> panelChange;

  void show() override { visible = true; }
  void hide() override { visible = false; }
  bool isVisible() const override { return visible; }
  bool canShowItem() const override { return panel; }
  void update(double rx, double tx) override { updates.emplace_back(rx, tx); }
  // Gives zeros before the first update, as back() on an empty vector is undefined.
  std::pair<double, double> last() const override { return updates.empty() ? std::pair{0.0, 0.0} : updates.back(); }
  void setBits(bool b) override { unitBits = b; }
  bool bits() const override { return unitBits; }
  void setMode(const QString& m) override { iconMode = m; }
  QString mode() const override { return iconMode; }
  void setStyle(const QString& s) override { menuBarStyle = s; }
  QString style() const override { return menuBarStyle; }
  void setAccent(quint32 a) override { accent = a; }
  void showToday(const Usage& today) override { todays.push_back(today); }
  void showPlan(const std::optional<PlanStatus>& status) override { plans.push_back(status); }
  void setTodayRefresh(std::function<void()> r) override { todayRefresh = std::move(r); }
  void setOnChange(std::function<void(const QString&, const engine::Value&)> c) override { onChange = std::move(c); }
  void setOnPanelChange(std::function<void()> c) override { panelChange = std::move(c); }
};

// A network path the test sets; reports go through the monitor's queue like the real ones.
class ScriptedPathMonitor : public PathMonitor {
 public:
  // Has to run before report(), which uses the handler and queue kept here. The queue is borrowed
  // and must outlive the reports.
  void start(Handler h, SerialQueue& q) override {
    handler = std::move(h);
    queue = &q;
  }
  NetworkPath currentPath() const override { return current; }
  void report(const NetworkPath& path) {
    // The current path changes at once, the handler runs later on the queue. The task holds its
    // own copy of the path, so a second report does not alter the first.
    current = path;
    queue->async([this, path] { handler(path); });
  }

  NetworkPath current;
  Handler handler;
  SerialQueue* queue = nullptr;
};
