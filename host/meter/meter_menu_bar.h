#pragma once

#include <functional>
#include <utility>

#include <QString>

#include "engine/value.h"
#include "host/metering/data_plan.h"
#include "host/metering/usage.h"

// The operations of the menu-bar item that the meter service uses, so that the meter loop can run
// with the real tray item or with a simple stand-in.
class MeterMenuBar {
 public:
  virtual ~MeterMenuBar() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  // The desktop can show the item now: a panel host is there, or an XEmbed tray.
  virtual bool canShowItem() const = 0;
  // Rates in bytes per second; redraws only when what the item shows changes.
  virtual void update(double rx, double tx) = 0;
  // The last rates passed to `update`.
  virtual std::pair<double, double> last() const = 0;

  virtual void setBits(bool bits) = 0;
  virtual bool bits() const = 0;
  // "total", "download" or "upload".
  virtual void setMode(const QString& mode) = 0;
  virtual QString mode() const = 0;
  // "classic", "oneLine" or "colour".
  virtual void setStyle(const QString& style) = 0;
  virtual QString style() const = 0;
  // 0xAARRGGBB.
  virtual void setAccent(quint32 accent) = 0;

  // Today's totals after a usage sample, for the menu's usage lines.
  virtual void showToday(const Usage& today) = 0;
  // The data plan after a check, for the menu's plan line; nothing when there is no plan.
  virtual void showPlan(const std::optional<PlanStatus>& status) = 0;
  // Installed by the meter service: asks for a fresh sample when the menu opens (its totals come back
  // through `showToday`), and a choice made in the menu (a key without the "meter." prefix and its new
  // value).
  virtual void setTodayRefresh(std::function<void()> refresh) = 0;
  virtual void setOnChange(std::function<void(const QString& key, const engine::Value& value)> onChange) = 0;
  // Installed by the meter service: called whenever `canShowItem` may have changed.
  virtual void setOnPanelChange(std::function<void()> changed) = 0;
};
